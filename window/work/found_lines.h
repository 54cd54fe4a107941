#pragma once

#include <QElapsedTimer>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "window/work/long_work.h"

class QPlainTextEdit;
class TMemoPositionList;

// Adds a search's found lines to the find list a slice at a time, so that
// hundreds of thousands of them never stall the window; then runs ended
// (the title, the find button's figures). Taken back, the list's text and
// cursor are as they were before the first slice.
//
// Not copyable (a TSlicedApply).
class TFoundLines final : public TSlicedApply {
public:
    // REQUIRES: list follows edit; both outlive this, and nothing else
    // changes edit while the slices apply.
    TFoundLines(TMemoPositionList& list, QPlainTextEdit* edit, std::vector<std::string> lines, std::function<void()> ended);

    bool Step() override;
    bool Undo() override;
    void Finish() override;
    double Fraction() const override;

    // About this long per slice: the window draws and reads keys between them.
    static constexpr int kSliceMs = 15;

private:
    TMemoPositionList& list_;
    QPlainTextEdit* edit_;
    std::vector<std::string> lines_;
    std::function<void()> ended_;
    std::size_t added_ = 0;
    bool started_ = false;
    int textEnd_ = 0;  // where the text ended before the first slice
    int cursorAnchor_ = 0, cursorPosition_ = 0;
};
