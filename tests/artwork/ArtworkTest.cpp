// The built bitmaps against their table: size and frames, knob pointers, the transparent colour,
// and a generator that writes the same bytes at every run.
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "artwork/BitmapTable.h"

namespace {

using artwork::BitmapEntry;

// Used to bring atan2's result from (-π, π] into [0, 2π).
constexpr double kTwoPi = 6.283185307179586;

// The table is parsed once per process and shared by every test; a parse error throws out of the
// first test that calls this.
const std::vector<BitmapEntry>& table() {
    static const auto rows = artwork::loadBitmapTable(FLUXGRID_BITMAP_TABLE);
    return rows;
}

// The file name comes from the entry; for id 9 it is "bmp00009.png", as the reader test checks.
juce::File resourceOf(const BitmapEntry& entry) {
    return juce::File(FLUXGRID_ARTWORK_DIR).getChildFile(entry.fileName());
}

juce::Image load(const BitmapEntry& entry) {
    return juce::ImageFileFormat::loadFrom(resourceOf(entry));
}

// The key colour is opaque pure green, matched exactly; any other value, however close, is not
// key.
bool isKey(juce::Colour c) {
    return c.getRed() == 0 && c.getGreen() == 255 && c.getBlue() == 0 && c.getAlpha() == 255;
}

// ---------------------------------------------------------------------------- the table reader

TEST(BitmapTable, ReadsRowsSettingsAndGeometry) {
    // Columns are id, width, frame height, frames, kind, keyed, settings and use; the input also
    // covers a comment, a blank line, a CRLF ending and "-" for no settings.
    const auto rows =
        artwork::parseBitmapTable("# comment\n"
                                  "\n"
                                  "4000\t40\t29\t2\tbutton\t1\ton=0 text=BUS 1\tsend to bus 1\r\n"
                                  "6005\t27\t24\t64\tknob\t1\ta0=0.9 a1=5.3 c=10:9\tsmall knob\n"
                                  "9\t10\t10\t1\tlcd\t0\t-\tdisplay\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 4000);
    // height() is frame height times frames: 29 × 2 = 58.
    EXPECT_EQ(rows[0].height(), 58);
    EXPECT_TRUE(rows[0].keyed);
    EXPECT_EQ(rows[0].param("text"), "BUS 1");
    // The "on" setting is present and parses as 0, so the default 1 goes unused.
    EXPECT_EQ(rows[0].number("on", 1), 0.0);
    EXPECT_EQ(rows[0].use, "send to bus 1");
    EXPECT_EQ(rows[2].fileName(), "bmp00009.png");
    EXPECT_TRUE(rows[2].params.empty());

    // c=10:9 sets the centre, and a0 and a1 are the angles of the first and last frame: frame 0 of
    // 64 gives 0.9 and frame 63 gives 5.3.
    const auto custom = artwork::knobGeometry(rows[1]);
    EXPECT_EQ(custom.centreX, 10);
    EXPECT_EQ(custom.centreY, 9);
    EXPECT_DOUBLE_EQ(custom.angleOfFrame(0, 64), 0.9);
    EXPECT_DOUBLE_EQ(custom.angleOfFrame(63, 64), 5.3);
    // Without c, the centre is the middle of a frame by integer division: 40 / 2 = 20 and 29 / 2 =
    // 14; the start angle is then the reader's default.
    const auto plain = artwork::knobGeometry(rows[0]);
    EXPECT_EQ(plain.centreX, 20);
    EXPECT_EQ(plain.centreY, 14);
    EXPECT_DOUBLE_EQ(plain.startAngle, 0.5233333);
}

TEST(BitmapTable, RefusesMalformedRows) {
    const char* bad[] = {
        "1\t2\t3\tknob\t1\t-\tuse\n",                               // a field missing
        "1\t2\t3\t1\tknob\t1\t-\tuse\n1\t2\t3\t1\tknob\t1\t-\tx\n", // id twice
        "1\t2x\t3\t1\tknob\t1\t-\tuse\n",                           // not a number
        "1\t0\t3\t1\tknob\t1\t-\tuse\n",                            // empty size
        "1\t2\t3\t1\tknob\t1\tword\tuse\n",                         // a setting without key
    };
    for (const auto* text : bad) {
        // Every row must throw runtime_error; streaming text names the row that did not.
        EXPECT_THROW(artwork::parseBitmapTable(text), std::runtime_error) << text;
    }
}

// ---------------------------------------------------------------------------- the built bitmaps

TEST(Bitmaps, EveryIdExistsWithItsSizeAndFrames) {
    // An empty table would let every loop below pass without checking anything, so it fails here.
    ASSERT_FALSE(table().empty());
    for (const auto& entry : table()) {
        SCOPED_TRACE(entry.id);
        const auto image = load(entry);
        ASSERT_TRUE(image.isValid()) << resourceOf(entry).getFullPathName();
        EXPECT_EQ(image.getWidth(), entry.width);
        EXPECT_EQ(image.getHeight(), entry.height());
        // The image height must split evenly into frames, each exactly frameHeight high.
        EXPECT_EQ(image.getHeight() % entry.frames, 0);
        EXPECT_EQ(image.getHeight() / entry.frames, entry.frameHeight);
    }
}

TEST(Bitmaps, FramesOfAFilmstripDiffer) {
    for (const auto& entry : table()) {
        if (entry.frames < 2) {
            continue;
        }
        SCOPED_TRACE(entry.id);
        const auto image = load(entry);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // Only neighbouring frames are compared, so a strip whose frames each differ from the
        // previous one passes.
        for (int frame = 1; frame < entry.frames; ++frame) {
            int differing = 0;
            for (int y = 0; y < entry.frameHeight; ++y) {
                for (int x = 0; x < entry.width; ++x) {
                    // The comparison's bool adds 0 or 1.
                    differing += pixels.getPixelColour(x, (frame - 1) * entry.frameHeight + y) !=
                                 pixels.getPixelColour(x, frame * entry.frameHeight + y);
                }
            }
            EXPECT_GT(differing, 0) << "frame " << frame << " repeats the one before";
        }
    }
}

TEST(Bitmaps, KeyedBitmapsArePureGreenAroundTheirShapeAndOthersNever) {
    for (const auto& entry : table()) {
        SCOPED_TRACE(entry.id);
        const auto image = load(entry);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        int nearKey = 0, keyPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y) {
            for (int x = 0; x < image.getWidth(); ++x) {
                const auto c = pixels.getPixelColour(x, y);
                if (isKey(c)) {
                    ++keyPixels;
                } else if (c.getGreen() > 160 && c.getRed() < 100 && c.getBlue() < 100) {
                    ++nearKey; // an edge blended with the key: a green fringe on the panel
                }
            }
        }
        EXPECT_EQ(nearKey, 0);
        if (!entry.keyed) {
            EXPECT_EQ(keyPixels, 0) << "drawn opaque, the transparent colour would show";
            continue;
        }
        // Each frame of a keyed bitmap needs the key in all four corners and its shape in more
        // than one eighth of its pixels: 40 × 29 / 8 = 145 for a 40-pixel-wide, 29-high frame.
        for (int frame = 0; frame < entry.frames; ++frame) {
            const int top = frame * entry.frameHeight, bottom = top + entry.frameHeight - 1;
            for (const auto& [x, y] :
                 {std::pair{0, top}, {entry.width - 1, top}, {0, bottom}, {entry.width - 1, bottom}}) {
                EXPECT_TRUE(isKey(pixels.getPixelColour(x, y)))
                    << "frame " << frame << " corner " << x << "," << y;
            }
            int shape = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = 0; x < entry.width; ++x) {
                    shape += !isKey(pixels.getPixelColour(x, y));
                }
            }
            EXPECT_GT(shape, entry.width * entry.frameHeight / 8) << "frame " << frame << " is nearly empty";
        }
    }
}

/// Angle of a knob's pointer, clockwise from straight down: the centroid of its near-white pixels
/// around the knob's centre.
double pointerAngle(const juce::Image::BitmapData& pixels, const BitmapEntry& entry, int frame) {
    const auto geometry = artwork::knobGeometry(entry);
    double sx = 0, sy = 0, total = 0;
    for (int y = 0; y < entry.frameHeight; ++y) {
        for (int x = 0; x < entry.width; ++x) {
            const auto c = pixels.getPixelColour(x, frame * entry.frameHeight + y);
            // The smallest channel is the measure, so only near-white pixels with every channel
            // above 200 count, weighted by how far above 200.
            const int brightest = std::min({c.getRed(), c.getGreen(), c.getBlue()});
            if (isKey(c) || brightest <= 200) {
                continue;
            }
            const double weight = brightest - 200;
            sx += weight * (x - geometry.centreX);
            sy += weight * (y - geometry.centreY);
            total += weight;
        }
    }
    // A frame with no bright pixel throws, which fails the calling test instead of returning a
    // meaningless angle.
    if (total == 0) {
        throw std::runtime_error("no pointer in frame " + std::to_string(frame));
    }
    // With y pointing down, a pointer straight down (sx 0, sy > 0) gives 0, and one pointing left
    // (sx < 0, sy 0) gives π/2.
    const double angle = std::atan2(-sx, sy);
    return angle < 0 ? angle + kTwoPi : angle;
}

TEST(Bitmaps, KnobPointersTurnAcrossTheirRangeFrameByFrame) {
    int knobs = 0;
    for (const auto& entry : table()) {
        if (entry.kind != "knob") {
            continue;
        }
        ++knobs;
        SCOPED_TRACE(entry.id);
        const auto image = load(entry);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        const auto geometry = artwork::knobGeometry(entry);
        double previous = -1.0;
        for (int frame = 0; frame < entry.frames; ++frame) {
            const double angle = pointerAngle(pixels, entry, frame);
            // The measured angle must lie within 0.12 radians of the table's angle, and may fall
            // back by at most 0.02 from the previous frame to allow for centroid jitter.
            EXPECT_NEAR(angle, geometry.angleOfFrame(frame, entry.frames), 0.12) << "frame " << frame;
            EXPECT_GT(angle, previous - 0.02) << "frame " << frame << " turns back";
            previous = angle;
        }
    }
    // Requiring more than 20 knobs makes a table that lost its knob rows fail instead of skipping
    // them all.
    EXPECT_GT(knobs, 20);
}

TEST(Bitmaps, WheelBandRisesWithTheFrames) {
    for (const auto& entry : table()) {
        if (entry.kind != "wheel") {
            continue;
        }
        SCOPED_TRACE(entry.id);
        const auto image = load(entry);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // Starting from the full frame height lets frame 0 pass whenever its band's centroid lies
        // within the frame.
        double previous = entry.frameHeight;
        for (int frame = 0; frame < entry.frames; ++frame) {
            double sy = 0, total = 0;
            for (int y = 0; y < entry.frameHeight; ++y) {
                for (int x = 0; x < entry.width; ++x) {
                    const auto c = pixels.getPixelColour(x, frame * entry.frameHeight + y);
                    const int brightest = std::min({c.getRed(), c.getGreen(), c.getBlue()});
                    if (!isKey(c) && brightest > 120) {
                        sy += (brightest - 120) * y;
                        total += brightest - 120;
                    }
                }
            }
            ASSERT_GT(total, 0) << "frame " << frame;
            // The band's centroid is weighted by brightness above 120; it may move down by at most
            // 0.05 pixels per frame, and it must end in the top quarter of the frame.
            EXPECT_LT(sy / total, previous + 0.05) << "frame " << frame;
            previous = sy / total;
        }
        EXPECT_LT(previous, entry.frameHeight * 0.25);
    }
}

// ---------------------------------------------------------------------------- the generator

TEST(Generator, WritesTheSameBytesAtEveryRun) {
    // The temporary path serves as the folder the generator writes into.
    const auto folder = juce::File::createTempFile("artwork");
    juce::ChildProcess generator;
    ASSERT_TRUE(generator.start(
        juce::StringArray{FLUXGRID_ARTWORK_TOOL, FLUXGRID_BITMAP_TABLE, folder.getFullPathName()}));
    // The generator gets 120 seconds and must exit with 0.
    ASSERT_TRUE(generator.waitForProcessToFinish(120000));
    ASSERT_EQ(generator.getExitCode(), 0u);
    for (const auto& entry : table()) {
        SCOPED_TRACE(entry.id);
        juce::MemoryBlock again, built;
        ASSERT_TRUE(folder.getChildFile(entry.fileName()).loadFileAsData(again));
        ASSERT_TRUE(resourceOf(entry).loadFileAsData(built));
        // Each freshly generated file must equal the stored resource byte for byte.
        EXPECT_TRUE(again == built);
    }
    // Reached only when no ASSERT above returned early.
    folder.deleteRecursively();
}

} // namespace
