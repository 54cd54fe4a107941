#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class TForm1;

// What the window is asked to start on.
struct TWindowStart {
    QString picture;                    // empty: the built-in picture; "-": standard input
    int blackBelow = 1;                 // pixels below this in every channel become black
    std::optional<std::uint64_t> seed;  // for the squares; none: from the clock
    int place = 0;                      // random squares to place first
};

// Starts a window that is already showing on what the command line asks
// for: the picture named read as long work (its progress shows while the
// window is up), or the built-in one; pixels below --black-below made black
// (in pictures opened later too); --seed's generator; then --place's squares
// placed. A picture that cannot be read hands its reason to unreadable and
// leaves the window otherwise untouched.
void StartWindow(TForm1& form, const TWindowStart& options, std::function<void(const QString& reason)> unreadable);
