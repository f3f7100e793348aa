// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-measure: runs one command several times with its output sent to /dev/null and prints
// the median wall time, the median processor time (user and system, every thread and every
// process it waited for) and the peak resident memory, as the kernel counted them for the child.
// With --any-status a command that ends with a nonzero status counts (the checker's exit status
// says what it found); one killed by a signal never does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds;
    double cpuSeconds;
    long peakKib; // the largest process of the run (for a pipeline under sh, its largest stage)
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool anyStatus = false;

bool RunOnce(char** command, Run& run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("torvix-measure: fork");
        return false;
    }
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
        ::execvp(command[0], command);
        std::perror("torvix-measure: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) < 0) {
        std::perror("torvix-measure: wait4");
        return false;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.peakKib = usage.ru_maxrss;
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !anyStatus) ||
        WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "torvix-measure: %s failed (status %d)\n", command[0], status);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    int warmups = 1;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (arg == "--any-status") {
            anyStatus = true;
        } else if ((arg == "--runs" || arg == "--warmups") && first + 1 < argc) {
            (arg == "--runs" ? runs : warmups) = std::atoi(argv[++first]);
        } else {
            break;
        }
    }
    if (first >= argc || runs < 1 || warmups < 0) {
        std::fprintf(
            stderr,
            "Usage: torvix-measure [--runs N] [--warmups N] [--any-status] [--] COMMAND...\n");
        return 2;
    }
    char** command = argv + first;

    Run run{};
    for (int i = 0; i < warmups; ++i) {
        if (!RunOnce(command, run)) {
            return 1;
        }
    }
    std::vector<double> times;
    std::vector<double> cpuTimes;
    long peakKib = 0;
    for (int i = 0; i < runs; ++i) {
        if (!RunOnce(command, run)) {
            return 1;
        }
        times.push_back(run.seconds);
        cpuTimes.push_back(run.cpuSeconds);
        peakKib = std::max(peakKib, run.peakKib);
    }
    const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
    std::printf("median_seconds=%.6f min_seconds=%.6f max_seconds=%.6f cpu_seconds=%.6f "
                "peak_rss_kib=%ld runs=%d\n",
                Median(times), *fastest, *slowest, Median(cpuTimes), peakKib, runs);
    return 0;
}
