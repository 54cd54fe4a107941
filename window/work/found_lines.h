#pragma once

#include <QElapsedTimer>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "window/lists/text_lines.h"
#include "window/work/long_work.h"

class TMemo;
class TMemoPositionList;

// Adds a search's found lines to the find list a slice at a time, so that
// hundreds of thousands of them never stall the window; then runs ended
// (the title, the find button's figures). Taken back, the list's text and
// cursor are as they were before the first slice.
//
// Not copyable (a TSlicedApply).
class TFoundLines final : public TSlicedApply {
public:
    // REQUIRES: list follows memo; both outlive this, and nothing else
    // changes memo while the slices apply.
    TFoundLines(TMemoPositionList& list, TMemo* memo, std::vector<std::string> lines, std::function<void()> ended);

    bool Step() override;
    bool Undo() override;
    void Finish() override;
    double Fraction() const override;

    // About this long per slice: the window draws and reads keys between them.
    static constexpr int kSliceMs = 15;

private:
    TMemoPositionList& list_;
    TMemo* memo_;
    std::vector<std::string> lines_;
    std::function<void()> ended_;
    std::size_t added_ = 0;
    bool started_ = false;
    bool flushed_ = false;  // the box holds some of the lines, as one undo step
    TTextPos cursorAnchor_, cursorPosition_;  // before the first slice
};
