#pragma once

#include <QStringList>
#include <QTimer>
#include <string_view>
#include <vector>

#include "core/lists/line_index.h"
#include "core/lists/position_list.h"

class TMemo;

// The lines of an editable text box, as a position list. The operations and
// the user work on the same lines: whatever the user types, changes or
// deletes is what Line and IndexOf see next.
//
// A line is a line of the text box, except that an empty last line (the
// text ends with a line break) is not a line. Letter case is ignored by
// Unicode case folding ("Ä" matches "ä").
//
// Appended lines are shown in one batch by Flush, which the owner calls when
// an operation ends (and which runs by itself once the event loop is back):
// the box then lays itself out and announces the change once, not once a
// line. Until then they are lines all the same for Count, Line and IndexOf.
//
// Not copyable: it follows one text box's changes.
class TMemoPositionList final : public TPositionList {
public:
    // REQUIRES: memo outlives this list.
    explicit TMemoPositionList(TMemo* memo);
    ~TMemoPositionList() override;
    TMemoPositionList(const TMemoPositionList&) = delete;
    TMemoPositionList& operator=(const TMemoPositionList&) = delete;

    int Count() const override;
    std::string Line(int index) const override;
    // REQUIRES: text holds no line break.
    void Append(const std::string& text) override;
    int IndexOf(const std::string& text) const override;

    // Puts the appended lines into the text box, the cursor after them (as a
    // log shows its newest line). joinPrevious: as part of the text box's
    // last undo step (a batch of lines that comes in slices undoes as one).
    void Flush(bool joinPrevious = false);

private:
    void FollowChange(int first, int removed, int added);
    // Indexes the i-th pending line's key, where it will stand in the box.
    void IndexPending(std::size_t i, std::string_view key);
    // Indexes the box's lines as they are, pending lines left out.
    void IndexTheBoxAfresh();

    TMemo* memo_;
    TLineIndex index_;                // one key per line of the box, pending lines included
    std::vector<QString> pending_;    // appended, not yet in the text box
    int pendingStart_ = 0;            // the line index of pending_[0]
    bool flushing_ = false;           // our own insertion: already indexed
    QTimer flushTimer_;               // flushes once the event loop is back
    QMetaObject::Connection following_;  // the text box's changes, to this list
};
