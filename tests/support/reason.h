#pragma once

#include <QString>
#include <functional>

#include "core/picture/user_error.h"

// The reason attempt fails with, as the program words it (UTF-8, a file's
// name included), or "(no error)" when it does not fail.
inline QString Reason(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const TUserError& e) {
        return QString::fromUtf8(e.what());
    }
    return "(no error)";
}
