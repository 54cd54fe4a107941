#pragma once

#include <QString>
#include <functional>

#include "ui/command_line.h"

class TForm1;

// Starts a window that is already showing on what the command line asks
// for: the picture named read as long work (its progress shows while the
// window is up), or the built-in one; pixels below --black-below made black
// (in pictures opened later too); --seed's generator; then --place's squares
// placed. A picture that cannot be read hands its reason to unreadable and
// leaves the window otherwise untouched.
void StartWindow(TForm1& form, const TCommandLine& options, std::function<void(const QString& reason)> unreadable);
