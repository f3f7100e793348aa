// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartingLoad.h"

#include <utility>

#include <QMetaObject>

namespace torvix {

// Runs the load on a worker thread that fills outcome_, then posts to the creating thread, which
// sets done_ and emits Finished; outcome_ has no lock, so it is to be read only after that.
TStartingLoad::TStartingLoad(std::vector<std::string> paths, LoadOptions options,
                             std::function<std::string(const ProgramData&)> document,
                             QObject* parent)
    : QObject(parent), paths_(std::move(paths)) {
    // Started in the body, once paths_, outcome_ and done_ are built, because Run uses them at
    // once.
    thread_ = std::thread([this, options = std::move(options), document = std::move(document)] {
        Run(options, document);
        // Queued to this object's thread; dropped with it should the object go first (its
        // destructor waits for this thread, so the object outlives the call).
        QMetaObject::invokeMethod(
            this,
            [this] {
                done_ = true;
                Q_EMIT Finished();
            },
            Qt::QueuedConnection);
    });
}

TStartingLoad::~TStartingLoad() {
    thread_.join();
}

void TStartingLoad::Run(const LoadOptions& options,
                        const std::function<std::string(const ProgramData&)>& document) {
    try {
        bool refused = false;
        if (paths_.size() == 1) {
            outcome_.one = LoadLog(outcome_.data, paths_.front(), options);
        } else {
            outcome_.bands = LoadBands(outcome_.data, paths_, options);
            refused = outcome_.bands.refusal.has_value();
        }
        // A refusal leaves the document null without being an error.
        if (!refused) {
            outcome_.document = std::make_shared<const std::string>(document(outcome_.data));
        }
    } catch (...) {
        outcome_.document.reset();
        // An exception leaving the thread's function would end the program, so it is kept here for
        // the owner to rethrow.
        outcome_.error = std::current_exception();
    }
}

} // namespace torvix
