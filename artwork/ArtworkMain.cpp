// fluxgrid-artwork: draws every bitmap of the table and writes it as "bmpNNNNN.png".
//
//   fluxgrid-artwork TABLE OUTPUT_FOLDER [--contact-sheet FILE]
//
// With --contact-sheet it also writes images showing every bitmap with all its frames, keyed
// areas filled with the panel colour as the editor shows them, and preview.png beside it, the
// content panel with the pages' widgets in place: FILE, cut into pages of at most
// 800 rows named FILE-1.png, FILE-2.png ... (FILE without its extension).
#include <cstdio>
#include <exception>
#include <string>

#include "artwork/Look.h"
#include "artwork/Painters.h"
#include "artwork/Preview.h"

namespace {

// FileOutputStream opens an existing file at its end, so the old file is deleted first; without
// this a rerun would append the new PNG after the old bytes.
void writePng(const juce::Image& image, const juce::File& file) {
    file.deleteFile();
    juce::FileOutputStream stream(file);
    // A stream that could not be opened and a failed PNG encoding both become a runtime_error,
    // which main prints before returning exit code 1.
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream)) {
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
    }
}

/// Frames side by side, wrapped after 16; one row of bitmaps after another, with their ids.
juce::Image contactSheet(const std::vector<artwork::BitmapEntry>& table,
                         const std::vector<juce::Image>& images) {
    // The sheet is 1480 pixels wide with a 10-pixel margin and gap, a 12-pixel label strip above
    // each bitmap, and at most 16 frames per row within a bitmap.
    constexpr int kWidth = 1480, kGap = 10, kLabel = 12, kColumns = 16;
    struct Placed {
        int x, y;
    };
    std::vector<Placed> places;
    // The first pass only places blocks, because the sheet's height is known only after the last
    // row has been laid out; the second pass draws into the sheet.
    int x = kGap, y = kGap, rowHeight = 0;
    for (const auto& entry : table) {
        // For example, a 20x20 bitmap with 33 frames gives 16 columns and 3 rows, so w = 16 * 22 =
        // 352 and h = 3 * 22 + 12 = 78.
        const int columns = std::min(entry.frames, kColumns);
        const int rows = (entry.frames + kColumns - 1) / kColumns;
        const int w = columns * (entry.width + 2), h = rows * (entry.frameHeight + 2) + kLabel;
        // A block wraps to a new row only when it would cross the right margin and is not already
        // first in its row, so a block wider than the sheet is still placed, alone at the row
        // start.
        if (x + w > kWidth - kGap && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        places.push_back({x, y});
        // The slot is at least 40 pixels wide even for tiny bitmaps; each row's height is its
        // tallest block.
        x += std::max(w, 40) + kGap;
        rowHeight = std::max(rowHeight, h);
    }
    // The height is the last row's top, plus that row's tallest block, plus the bottom margin.
    juce::Image sheet(juce::Image::RGB, kWidth, y + rowHeight + kGap, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff0e0f11));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        // Keying is done on a copy so that images, which contentPreview reads later, keep their
        // key colour.
        auto image = images[i].createCopy();
        if (entry.keyed) {
            // Only pixels exactly equal to the key colour are replaced; near-key pixels stay as
            // they are.
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
            for (int py = 0; py < image.getHeight(); ++py) {
                for (int px = 0; px < image.getWidth(); ++px) {
                    if (pixels.getPixelColour(px, py) == artwork::colours::key) {
                        pixels.setPixelColour(px, py, artwork::colours::panel);
                    }
                }
            }
        }
        g.setColour(artwork::colours::legendDim);
        g.setFont(artwork::Fonts::regular(10.0f));
        g.drawText(juce::String(entry.id) + " " + juce::String(entry.width) + "x" +
                       juce::String(entry.frameHeight) +
                       (entry.frames > 1 ? " x" + juce::String(entry.frames) : ""),
                   places[i].x, places[i].y, 400, kLabel, juce::Justification::topLeft);
        // Frame f is read from source rows f * frameHeight onward and placed at column f % 16, row
        // f / 16; frame 17 lands in column 1 of the second row.
        for (int f = 0; f < entry.frames; ++f) {
            const int fx = places[i].x + (f % kColumns) * (entry.width + 2);
            const int fy = places[i].y + kLabel + (f / kColumns) * (entry.frameHeight + 2);
            g.drawImage(image, fx, fy, entry.width, entry.frameHeight, 0, f * entry.frameHeight, entry.width,
                        entry.frameHeight);
        }
    }
    return sheet;
}

int run(int argc, char** argv) {
    // The program accepts exactly two arguments, or four with the flag third; anything else prints
    // usage and returns 2 without touching files.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--contact-sheet")) {
        std::fprintf(stderr, "usage: %s TABLE OUTPUT_FOLDER [--contact-sheet FILE]\n", argv[0]);
        return 2;
    }
    const auto table = artwork::loadBitmapTable(argv[1]);
    // A relative folder is resolved against the working directory; the call fails only when the
    // folder cannot exist afterwards.
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (!folder.createDirectory()) {
        throw std::runtime_error("cannot make the folder " + folder.getFullPathName().toStdString());
    }
    std::vector<juce::Image> images;
    // Images are appended in table order, so images[i] belongs to table[i], the pairing
    // contactSheet and contentPreview rely on.
    for (const auto& entry : table) {
        auto image = artwork::paintBitmap(entry, table);
        writePng(image, folder.getChildFile(entry.fileName()));
        images.push_back(std::move(image));
    }
    if (argc == 5) {
        const auto sheet = contactSheet(table, images);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[4]));
        writePng(sheet, file);
        const auto preview = artwork::contentPreview(table, images);
        writePng(preview, file.getSiblingFile("preview.png"));
        // The three crops tile the preview vertically: rows 0 to 332, 332 to 1013, and 1013 to
        // 1360, all 1016 wide.
        const std::pair<const char*, juce::Rectangle<int>> pages[] = {
            {"preview-sequencer.png", {0, 0, 1016, 332}},
            {"preview-modules.png", {0, 332, 1016, 681}},
            {"preview-keyboard.png", {0, 1013, 1016, 347}}};
        for (const auto& [name, area] : pages) {
            writePng(preview.getClippedImage(area).createCopy(), file.getSiblingFile(name));
        }
        constexpr int kPage = 800;
        // A sheet 1900 pixels tall gives pages of 800, 800 and 300 rows, named FILE-1.png to
        // FILE-3.png.
        for (int page = 0; page * kPage < sheet.getHeight(); ++page) {
            const auto part = sheet.getClippedImage(
                {0, page * kPage, sheet.getWidth(), std::min(kPage, sheet.getHeight() - page * kPage)});
            writePng(part.createCopy(), file.getSiblingFile(file.getFileNameWithoutExtension() + "-" +
                                                            juce::String(page + 1) + ".png"));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The result stays 1 when run throws.
    int result = 1;
    try {
        result = run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fluxgrid-artwork: %s\n", error.what());
    }
    // Fonts and JUCE's shutdown singletons are released after run, whether it returned or threw.
    artwork::Fonts::release();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
