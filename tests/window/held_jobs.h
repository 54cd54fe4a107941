#pragma once

#include <QThread>
#include <atomic>

#include "window/work/long_work.h"

// Holds every job back on its worker until released or cancelled, so that
// each test decides when the work ends, however fast or loaded the machine.
// One at a time: it owns the work's test hook while it lives.
class THeldJobs {
public:
    THeldJobs() {
        TLongWork::SetJobHook([this](TWorkProgress& progress) {
            held_ = true;
            while (!released_ && !progress.Cancelled()) QThread::msleep(2);
        });
    }
    ~THeldJobs() { TLongWork::SetJobHook({}); }
    THeldJobs(const THeldJobs&) = delete;
    THeldJobs& operator=(const THeldJobs&) = delete;

    bool Held() const { return held_; }
    void Release() { released_ = true; }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};
