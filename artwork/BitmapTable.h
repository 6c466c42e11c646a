// The table of the editor's bitmaps (artwork/bitmaps.tsv): one row per resource "bmpNNNNN.png",
// with the size of one frame, the number of frames stacked vertically, what to draw and where it
// is used. The generator and its tests read the same file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace artwork {

struct BitmapEntry {
    int id = 0;
    int width = 0;       ///< pixels, of the bitmap and of each frame
    int frameHeight = 0; ///< pixels of one frame
    int frames = 1;      ///< frames stacked vertically; the bitmap is width x frameHeight * frames
    std::string kind;    ///< the painter that draws it
    bool keyed = false;  ///< drawn with the transparent colour: outside the shape is pure green
    std::map<std::string, std::string> params; ///< painter settings (key=value)
    std::string use;                           ///< where the editor shows it

    int height() const { return frameHeight * frames; }
    /// The resource name: "bmp%05d.png".
    std::string fileName() const;

    std::string param(const std::string& key, const std::string& fallback = {}) const;
    double number(const std::string& key, double fallback) const;
    /// A "|"-separated list parameter (labels); empty when absent.
    std::vector<std::string> list(const std::string& key) const;
};

/// Where a rotary knob's pointer turns: centre pixel (the style's centre, width / 2 and height / 2
/// by default) and the angles of the first and last frame, clockwise on the screen from straight
/// down (0 down, pi/2 left, pi up, 3 pi/2 right).
struct KnobGeometry {
    int centreX = 0, centreY = 0;
    double startAngle = 0.5233333, endAngle = 5.7566667;
    /// Pointer angle of frame k: the range split evenly over the frames.
    double angleOfFrame(int frame, int frames) const {
        return frames < 2 ? startAngle : startAngle + (endAngle - startAngle) * frame / (frames - 1);
    }
};
KnobGeometry knobGeometry(const BitmapEntry& entry);

/// Parses the table text. Lines starting with '#' and blank lines are skipped. Throws
/// std::runtime_error naming the line for a malformed row or a repeated id.
std::vector<BitmapEntry> parseBitmapTable(std::string_view text);

/// Reads and parses the table file. Throws std::runtime_error when it cannot be read.
std::vector<BitmapEntry> loadBitmapTable(const std::string& path);

} // namespace artwork
