#pragma once

#include <string>

#include "core/picture/user_error.h"

// A reason about one page of a document: what() is "page 3: REASON", as a
// user reads it beside the file's name; Page() and Reason() give the two
// apart, for outputs that name the page their own way. Copyable.
class TPageError : public TUserError {
public:
    TPageError(int page, const std::string& reason)
        : TUserError("page " + std::to_string(page) + ": " + reason), page_(page), reason_(reason) {}

    int Page() const { return page_; }              // counted from 1
    const std::string& Reason() const { return reason_; }  // without the page

private:
    int page_;
    std::string reason_;
};
