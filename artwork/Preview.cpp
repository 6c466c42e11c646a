// A mock-up of the content panel with its widgets in place, to judge the legends by eye.
#include "artwork/Preview.h"

#include <map>

namespace artwork {

namespace {

// A widget to paste: its bitmap id and the position of its frame's top left corner in
// content-bitmap coordinates.
struct Placed {
    int bitmap, x, y;
};

std::vector<Placed> contentWidgets() {
    std::vector<Placed> w;
    // Each page lambda copies its offset and shares w by reference. Every call appends to the same
    // list, shifted by that page's origin, and the origins match the ones contentPanel sets.
    const auto page = [&](int dx, int dy) {
        return [&w, dx, dy](int bitmap, int x, int y) { w.push_back({bitmap, x + dx, y + dy}); };
    };
    // Sequencer page.
    auto s = page(14, 9);
    // Per-step widgets repeat every 44 across the eight steps, like the legend loop in
    // sequencerPage.
    for (int t = 0; t < 8; ++t) {
        for (const int y : {39, 84, 129, 235}) {
            s(6004, 88 + 44 * t, y);
        }
        s(4020, 101 + 44 * t, 223);
        s(4020, 83 + 44 * t, 203);
        s(4011, 101 + 44 * t, 199);
        s(4012, 123 + 44 * t, 174);
        s(4012, 100 + 44 * t, 283);
        s(9001, 79 + 44 * t, 283);
        s(5000, 102 + 44 * t, 21);
    }
    for (int i = 0; i < 3; ++i) {
        s(4012, 472, 53 + 45 * i);
        s(9001, 451, 54 + 45 * i);
    }
    for (const int y : {39, 85, 129, 188}) {
        s(6004, 495, y);
    }
    s(4021, 472, 205);
    s(6050, 19, 36);
    s(5001, 38, 17);
    s(4002, 34, 95);
    s(4012, 22, 130);
    s(4011, 53, 130);
    s(9001, 22, 156);
    s(9001, 53, 156);
    s(4017, 33, 175);
    s(6004, 25, 221);
    s(9001, 45, 283);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 3; ++i) {
            s(6004, 575 + 44 * j, 39 + 75 * i);
            s(6005, 587 + 44 * j, 85 + 75 * i);
        }
    }
    s(6005, 548, 128);
    s(6005, 755, 128);
    s(6005, 675, 282);
    s(4000, 570, 274);
    s(4001, 613, 274);
    s(4012, 721, 282);
    for (const int y : {69, 119, 169, 219}) {
        s(6004, 789, y);
        s(6004, 833, y);
    }
    s(4000, 791, 274);
    s(4001, 834, 274);
    s(4002, 824, 34);
    s(4007, 907, 29);
    s(6004, 906, 69);
    for (const int y : {119, 169, 219}) {
        s(6004, 884, y);
        s(6004, 928, y);
    }
    s(4000, 886, 274);
    s(4001, 929, 274);
    // Modules page.
    auto m = page(3, 332);
    for (int d = 0; d < 3; ++d) {
        // The group origins 29, 270 and 510 are the same x values modulesPage computes for its
        // oscillator sections.
        const int x = d == 0 ? 29 : d == 1 ? 270 : 510;
        m(6010, x, 306);
        m(6003, x + 2, 386);
        m(4005, x + 11, 363);
        m(4020, x + 6, 499);
        m(4020, x + 25, 499);
        for (const int y : {436, 457, 478}) {
            m(9002, x + 1, y);
        }
        for (const int y : {436, 457}) {
            m(9002, x + 28, y);
        }
    }
    const int tune[] = {89, 150, 210, 330, 390, 450, 570, 630, 690};
    const int out[] = {116, 176, 236, 357, 417, 477, 597, 658, 718};
    for (int n = 0; n < 9; ++n) {
        m(6011, tune[n], 306);
        m(6012, tune[n], 367);
        m(4006, tune[n], 412);
        for (const int y : {422, 443, 464, 485}) {
            m(9000, out[n], y);
        }
        m(9003, tune[n] + 1, 442);
        m(9002, tune[n] + 2, 464);
        m(9002, tune[n] + 2, 485);
    }
    m(6003, 814, 311);
    m(4004, 760, 325);
    m(6001, 818, 372);
    m(6001, 771, 429);
    m(6001, 818, 429);
    m(5001, 773, 307);
    m(9002, 772, 383);
    m(9002, 751, 442);
    for (int i = 0; i < 5; ++i) {
        m(9000, 754 + 22 * i, 486);
    }
    for (const int dx : {0, 61}) {
        m(6022, 871 + dx, 294);
        m(6022, 871 + dx, 337);
        m(6022, 872 + dx, 380);
        m(6023, 874 + dx, 425);
        m(6024, 873 + dx, 468);
        m(6024, 899 + dx, 468);
        m(6024, 899 + dx, 524);
        m(6022, 874 + dx, 569);
        m(4014, 878 + dx, 527);
        m(9000, 901 + dx, 552);
        m(9002, 875 + dx, 552);
        m(9000, 902 + dx, 498);
        m(9001, 875 + dx, 498);
    }
    for (int i = 0; i < 16; ++i) {
        const int x0 = 66 + 50 * i;
        m(9000, x0, 528);
        m(9002, x0 - 12, 592);
        m(9000, x0 + 12, 592);
        m(6001, 53 + 50 * i, 550);
        m(4014, 93 + 50 * i, 530);
        m(4015, 93 + 50 * i, 546);
        // Only the first 15 channels get a 4016 widget. Channel 16 has none.
        if (i < 15) {
            m(4016, 93 + 50 * i, 514);
        }
    }
    for (const int x :
         {45, 91, 137, 203, 226, 249, 272, 338, 361, 384, 407, 503, 526, 549, 572, 692, 751, 892, 951}) {
        m(9000, x, 646);
    }
    m(9002, 430, 646);
    m(4008, 612, 650);
    m(5001, 711, 647);
    m(5001, 770, 647);
    // Racks: a few module panels.
    m(2503, 28, 11);
    m(2511, 148, 11);
    m(2506, 268, 11);
    m(2507, 388, 11);
    m(2512, 508, 11);
    // Bitmap 2604 is pushed after 2512 at the same x, so it is pasted over it nine rows lower. The
    // same holds for 2610 and 2614.
    m(2604, 508, 20);
    m(2513, 568, 11);
    m(2514, 628, 11);
    m(2508, 688, 11);
    m(2509, 748, 11);
    m(2610, 748, 20);
    m(2510, 808, 11);
    m(2614, 808, 20);
    m(2505, 868, 11);
    m(2505, 928, 11);
    // Keyboard page.
    auto k = page(0, 1013);
    k(6000, 115, 191);
    k(6000, 152, 191);
    for (int f = 0; f < 3; ++f) {
        k(6004, 844 + 44 * f, 48);
        k(5001, 857 + 44 * f, 33);
    }
    k(7010, 207, 167);
    k(8000, 649, 51);
    k(8000, 754, 51);
    for (const int x : {452, 478, 504, 530}) {
        for (const int y : {26, 88}) {
            k(3001, x, y + 21);
        }
    }
    for (int f = 0; f < 4; ++f) {
        const int x0 = 168 + 69 * f;
        k(6004, 155 + 69 * f, 18);
        k(4020, x0, 75);
        k(4020, x0, 63);
        k(4020, x0 - 11, 87);
        k(4020, x0 + 11, 87);
        k(4018, 182 + 69 * f, 114);
        k(4019, 151 + 69 * f, 114);
    }
    k(6004, 29, 31);
    k(6004, 75, 31);
    k(6004, 586, 30);
    k(6004, 586, 89);
    k(4003, 46, 76);
    k(6004, 58, 191);
    k(4012, 36, 124);
    k(4012, 94, 124);
    k(4023, 659, 18);
    k(4023, 659, 32);
    k(4023, 764, 18);
    k(4023, 764, 32);
    k(4020, 101, 87);
    k(4008, 65, 250);
    k(6005, 65, 123);
    return w;
}

} // namespace

// index maps each id to its position, which selects both the entry in table and its image in
// images. If an id repeats, its last position wins, and an id not present throws from at.
juce::Image contentPreview(const std::vector<BitmapEntry>& table, const std::vector<juce::Image>& images) {
    std::map<int, std::size_t> index;
    for (std::size_t i = 0; i < table.size(); ++i) {
        index[table[i].id] = i;
    }
    // The content bitmap 2003 is copied, so the widgets are pasted onto the copy only.
    auto preview = images.at(index.at(2003)).createCopy();
    const juce::Image::BitmapData target(preview, juce::Image::BitmapData::readWrite);
    for (const auto& widget : contentWidgets()) {
        const auto& entry = table.at(index.at(widget.bitmap));
        const auto& image = images.at(index.at(widget.bitmap));
        const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
        // The middle frame is used: with 5 frames it is frame 2, which starts at row 2 ×
        // frameHeight.
        const int frame = entry.frames / 2;
        for (int y = 0; y < entry.frameHeight; ++y) {
            for (int x = 0; x < entry.width; ++x) {
                const auto c = source.getPixelColour(x, frame * entry.frameHeight + y);
                // Keyed bitmaps treat pure green as transparent. Every other pixel overwrites the
                // target without blending.
                if (entry.keyed && c == juce::Colour(0xff00ff00)) {
                    continue;
                }
                const int px = widget.x + x, py = widget.y + y;
                // Pixels outside the preview are dropped, so widgets near an edge are clipped
                // instead of written out of range.
                if (px >= 0 && py >= 0 && px < preview.getWidth() && py < preview.getHeight()) {
                    target.setPixelColour(px, py, c);
                }
            }
        }
    }
    return preview;
}

} // namespace artwork
