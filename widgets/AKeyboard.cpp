#include "widgets/AKeyboard.h"

#include "platform/vstgui/CBitmap.h"
#include "widgets/BitmapManager.h"
#include "widgets/InstrumentInterface.h"

#include <iterator>

namespace {

constexpr CColor kKeyedGreen = MakeCColor(0, 255, 0, 0);
constexpr int kOctaves = 5;
constexpr int kTopKey = AKeyboard::kKeyCount - 1;
/// Width of the bands that pick a key from x, and where the black keys' bands begin.
constexpr int kBand = 22;
constexpr int kBlackBandStart = 14;
/// Marks a key without a white neighbour that lights it differently.
constexpr int kNoNeighbour = -100;

/// One key of an octave: its semitone, rectangle (relative to the octave's left edge), bitmap
/// and the semitone of the white key to its left, whose light it shows (a white key's third
/// frame). The frame height of a key's bitmap is its rectangle's height.
struct KeyShape {
    int semitone;
    int left, top, right, bottom;
    int bitmap;
    int neighbour;
};

/// In drawing order: white keys, then black keys (the C of the lowest octave takes 7000).
constexpr KeyShape kOctaveKeys[] = {
    {0, 0, 0, 21, 122, 7001, -1},
    {2, 21, 74, 42, 122, 7003, 0},
    {4, 43, 74, 64, 122, 7004, 2},
    {5, 64, 0, 85, 122, 7005, 4},
    {7, 86, 74, 107, 122, 7006, 5},
    {9, 107, 74, 128, 122, 7007, 7},
    {11, 129, 74, 150, 122, 7008, 9},
    {1, 14, 1, 33, 74, 7009, kNoNeighbour},
    {3, 38, 1, 57, 74, 7009, kNoNeighbour},
    {6, 79, 1, 98, 74, 7009, kNoNeighbour},
    {8, 102, 1, 121, 74, 7009, kNoNeighbour},
    {10, 125, 1, 144, 74, 7009, kNoNeighbour},
};
constexpr int kLowestC = 7000;
/// The top C, in keyboard coordinates, lit with the B below it.
constexpr KeyShape kTopC = {12 * kOctaves, 755, 0, 775, 122, 7002, 12 * kOctaves - 1};

/// Semitones of the white keys by band, and of the black keys by band (-1: none).
constexpr int kWhiteSemitones[] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackSemitones[] = {1, 3, -1, 6, 8, 10};

} // namespace

AKeyboard::AKeyboard(InstrumentInterface* instrument) : instrument(instrument) {
    for (auto& key : lit) {
        key.store(false, std::memory_order_relaxed);
    }
    for (int i = 0; i < static_cast<int>(keyBitmaps.size()); ++i) {
        keyBitmaps[static_cast<std::size_t>(i)] = BitmapManager::getBitmap(kFirstKeyBitmap + i);
    }
    background = BitmapManager::getBitmap(kBackgroundBitmap);
    keyBitmaps[0]->setTransparentColor(kKeyedGreen);
    keyBitmaps[5]->setTransparentColor(kKeyedGreen);
}

AKeyboard::~AKeyboard() {
    endNote();
}

// ---------------------------------------------------------------------------------------------
// Lighting

void AKeyboard::setNote(int note, bool on) {
    const int key = note - kLowestNote;
    if (key >= 0 && key < kKeyCount) {
        lit[static_cast<std::size_t>(key)].store(on, std::memory_order_relaxed);
    }
    repaint();
}

bool AKeyboard::isLit(int key) const {
    return key >= 0 && key < kKeyCount && lit[static_cast<std::size_t>(key)].load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void AKeyboard::paint(CDrawContext* context, int px, int py) {
    background->draw(context, CRect(px, py, px + width, py + height), CPoint(0, 0));
    auto drawKey = [&](const KeyShape& shape, int base, int dx, bool lowestC) {
        const int key = base + shape.semitone;
        CBitmap* bitmap =
            keyBitmaps[static_cast<std::size_t>((lowestC ? kLowestC : shape.bitmap) - kFirstKeyBitmap)];
        const int frameHeight = shape.bottom - shape.top;
        int frame = 0;
        if (isLit(key)) {
            frame = 1;
            if (!lowestC && shape.neighbour != kNoNeighbour && isLit(base + shape.neighbour)) {
                frame = 2;
            }
        }
        const CRect r(px + dx + shape.left, py + shape.top, px + dx + shape.right, py + shape.bottom);
        bitmap->draw(context, r, CPoint(0, static_cast<CCoord>(frame) * frameHeight));
    };
    for (int o = 0; o < kOctaves; ++o) {
        for (const KeyShape& shape : kOctaveKeys) {
            drawKey(shape, 12 * o, kOctaveWidth * o, o == 0 && shape.semitone == 0);
        }
    }
    drawKey(kTopC, 0, 0, false);
}

// ---------------------------------------------------------------------------------------------
// Playing

int AKeyboard::keyAt(int mx, int my) {
    const int octave = mx / kOctaveWidth;
    if (octave >= kOctaves) {
        return kTopKey;
    }
    if (octave < 0) {
        return 0;
    }
    const int r = mx - kOctaveWidth * octave;
    int semitone;
    if (my > kBlackBottom) {
        const int k = r / kBand;
        semitone = k < 0 ? k : kWhiteSemitones[k];
    } else {
        const int j = (r - kBlackBandStart) / kBand;
        if (j < 0 || j >= static_cast<int>(std::size(kBlackSemitones)) || kBlackSemitones[j] < 0) {
            return -1;
        }
        semitone = kBlackSemitones[j];
    }
    const int key = 12 * octave + semitone;
    return key > kTopKey ? kTopKey : key;
}

void AKeyboard::startNote(int key) {
    endNote();
    instrument->sendNoteOn(kLowestNote + key, kVelocity, kChannel);
    currentKey = key;
}

void AKeyboard::endNote() {
    if (currentKey < 0) {
        return;
    }
    const int key = currentKey;
    currentKey = -1;
    instrument->sendNoteOff(kLowestNote + key, kChannel);
}

bool AKeyboard::mousePressed(int mx, int my, long) {
    const int key = keyAt(mx, my);
    if (key >= 0 && key <= kTopKey) {
        startNote(key);
    }
    return true;
}

bool AKeyboard::mouseDragged(int mx, int my) {
    const int key = keyAt(mx, my);
    if (key >= 0 && key != currentKey) {
        endNote();
        if (key <= kTopKey) {
            startNote(key);
        }
    }
    return true;
}

bool AKeyboard::mouseReleased(int, int) {
    endNote();
    return true;
}

bool AKeyboard::mouseMoved(int, int) {
    return true;
}

bool AKeyboard::mouseExited() {
    return true;
}

void AKeyboard::focusLost() {
    AComponent::focusLost();
    endNote();
}

void AKeyboard::setVisible(bool value) {
    if (!value) {
        endNote();
    }
    AComponent::setVisible(value);
}
