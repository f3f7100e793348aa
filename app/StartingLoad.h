// SPDX-License-Identifier: GPL-3.0-or-later
// The load of the program's command line: its logs loaded on a thread of their own from the
// start, and the map page's document written of them, while the window and its browser start.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "load/LoadBands.h"
#include "load/LoadLog.h"

namespace torvix {

class TStartingLoad : public QObject {
    Q_OBJECT

public:
    // What the load left, in data areas of its own: the window takes them once it has ended.
    struct Outcome {
        ProgramData data;
        LoadResult one;        // of a load of one log
        BandsLoadResult bands; // of a load of several (LoadBands)
        // The map page's document of `data`; null when the logs were refused or the load failed.
        std::shared_ptr<const std::string> document;
        std::exception_ptr error; // what escaped the load, if anything
    };

    // Starts loading `paths` (one log, or the bands of one station) with `options`, then writes
    // `document` of what it loaded, on a thread of its own; Finished comes on the thread that
    // made the load. `options` must hold nothing the calling thread changes meanwhile.
    TStartingLoad(std::vector<std::string> paths, LoadOptions options,
                  std::function<std::string(const ProgramData&)> document,
                  QObject* parent = nullptr);
    // Waits for the load's thread.
    ~TStartingLoad() override;
    TStartingLoad(const TStartingLoad&) = delete;
    TStartingLoad& operator=(const TStartingLoad&) = delete;

    const std::vector<std::string>& Paths() const { return paths_; }
    // Whether Finished has come.
    bool Done() const { return done_; }
    // Once done: what the load left.
    Outcome& Result() { return outcome_; }

Q_SIGNALS:
    void Finished();

private:
    void Run(const LoadOptions& options,
             const std::function<std::string(const ProgramData&)>& document);

    const std::vector<std::string> paths_;
    Outcome outcome_;
    bool done_ = false; // read and written on the thread that made the load only
    std::thread thread_;
};

} // namespace torvix
