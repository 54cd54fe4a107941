#pragma once

// A pixel position, such as a square's top-left pixel; {-1, -1} stands for none.
struct TCorner {
    int x = -1;
    int y = -1;
    friend bool operator==(const TCorner&, const TCorner&) = default;
};
