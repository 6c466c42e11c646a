/*
 * Builds at compile time the row of every index 0..1028, the stored index of each slot, and three
 * sorted name lists: keywords, host names and output names. Each builder throws on a broken rule,
 * and a throw during constant evaluation stops the build, so a bad table never compiles. The
 * public lookups are plain array reads or binary searches over this constant data, with no state
 * and no locking. RangeOf and AdmitValue use a row's kind, or for a ganged control the kind of its
 * source, to bound a value before it is stored.
 */
#include "parameters/ParameterTable.h"

#include "parameters/ParameterModel.h"
#include "parameters/ParameterNames.h"
#include "parameters/PatchKeywords.h"
#include "parameters/PatchRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ParameterModel {
namespace {

using enum ParameterKind;
using enum ValueText;

// The rows come from the included table file, one per listed index; ConstruitIndex checks them and
// places them by index.
constexpr ParameterInfo kRows[] = {
#include "parameters/ParameterTable.inc"
};

// One row per output id; SortiesValides below checks their order and names.
constexpr OutputInfo kOutputs[] = {
#include "parameters/OutputTable.inc"
};

constexpr std::size_t kLongueurMaxMotCle = kTailleMotCle - 1;
constexpr std::size_t kLongueurMaxNomSortie = kTailleNomSortie - 1;

// Accepts only A-Z, 0-9 and underscore, so a lower-case or spaced word fails, and so does an empty
// one or one longer than longueurMax.
constexpr bool MotValide(std::string_view mot, std::size_t longueurMax) {
    if (mot.empty() || mot.size() > longueurMax) {
        return false;
    }
    for (char c : mot) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// Every index 0..1028 with its row; an index without one is an action with nothing to say. Fails to
// compile when the rows break what the readers of the table rely on.
constexpr std::array<ParameterInfo, kNbrIndices> ConstruitIndex() {
    // Every index first gets a placeholder row (an action with slot -1, empty names and no text),
    // so FindParameter has a row for each index in range, even one the table leaves out.
    std::array<ParameterInfo, kNbrIndices> table{};
    for (int i = 0; i < kNbrIndices; ++i) {
        table[static_cast<std::size_t>(i)] = {
            static_cast<std::int16_t>(i), -1, Action, "", "", "", -1, 0.0f, Vide};
    }
    int precedent = -1;
    std::array<bool, kNbrEntrees> entreePrise{};
    int cables = 0;
    for (const ParameterInfo& p : kRows) {
        // Strictly increasing: a duplicate, an out-of-order row or an index past 1028 stops the
        // build.
        if (p.index <= precedent || p.index >= kNbrIndices) {
            throw "rows in increasing index order within 0..1028";
        }
        // Below 799 no gap is allowed: after the row for 5 the next row must be 6.
        if (p.index < kNbrParametresStockes && p.index != precedent + 1) {
            throw "one row for each stored index 0..798";
        }
        precedent = p.index;
        const bool stocke = p.index < kNbrParametresStockes;
        // A stored index must have a slot inside the parameter area, and an unstored index must
        // carry exactly -1.
        if (stocke != (p.slot >= kPremierSlotParametre && p.slot <= kDernierSlotParametre) ||
            (!stocke && p.slot != -1)) {
            throw "a stored index has a slot 1..817, any other index none";
        }
        // Both sides equal means a mismatch: a stored Action, or an unstored Control, throws.
        if (stocke == (p.kind == Action || p.kind == Ganged)) {
            throw "actions and ganged controls are the indices that are not stored";
        }
        if ((p.index < kNbrParametresHote) != (p.kind == Control)) {
            throw "the host sees exactly the indices 0..343";
        }
        const std::string_view court(p.hostName);
        if (p.kind == Control ? !(court.size() >= 1 && court.size() <= kLongueurMaxNomCourt)
                              : !court.empty()) {
            throw "a host name of 1..13 characters for each index 0..343, none for the others";
        }
        const std::string_view motCle(p.keyword);
        if (!motCle.empty() && !MotValide(motCle, kLongueurMaxMotCle)) {
            throw "a keyword has 1..29 upper-case letters, digits and underscores";
        }
        if (!stocke && !motCle.empty()) {
            throw "only stored indices have a keyword";
        }
        if ((p.kind == Cable || p.kind == Position || p.kind == Button) && motCle.empty()) {
            throw "cables, buttons and positions have a keyword";
        }
        // entreePrise marks each engine input already taken, so two cables on one input throw; a
        // cable must start at -1, unplugged.
        if (p.kind == Cable) {
            if (p.index < 573 || p.index > 797 || p.input < 0 || p.input >= kNbrEntrees ||
                entreePrise[static_cast<std::size_t>(p.input)] || p.initValue != -1.0f) {
                throw "a cable lies in 573..797, drives an input of its own and starts free";
            }
            entreePrise[static_cast<std::size_t>(p.input)] = true;
            ++cables;
        } else if (p.input != -1) {
            throw "only cables drive an input";
        }
        // A row written from another index must have a value keyword of its own and name a stored
        // index 0..798.
        if (p.writtenFrom != -1 &&
            (p.kind == Cable || p.kind == Position || p.kind == Button || motCle.empty() ||
             p.writtenFrom < 0 || p.writtenFrom >= kNbrParametresStockes)) {
            throw "only a value keyword is written from another stored index";
        }
        if (p.kind == Ganged && !(p.source >= 0 && p.source < kNbrParametresStockes)) {
            throw "a ganged control names the parameter of its group's first oscillator";
        }
        // source and textSwitch may only name stored indices, and a row without a value text may
        // use source only as a ganged control.
        if (p.source >= kNbrParametresStockes || p.textSwitch >= kNbrParametresStockes ||
            (p.text == Vide && p.kind != Ganged && (p.source != -1 || p.textSwitch != -1))) {
            throw "a text reads stored indices only";
        }
        table[static_cast<std::size_t>(p.index)] = p;
    }
    // The contiguity check plus the last stored row reaching 798 proves all 799 stored rows exist.
    if (precedent < kNbrParametresStockes - 1 || cables != 190) {
        throw "every stored index has a row, 190 of them cables";
    }
    return table;
}

constexpr std::array<ParameterInfo, kNbrIndices> kIndex = ConstruitIndex();

// The stored index of each slot 1..817, -1 for a free one. Fails to compile unless the slots are
// one-to-one onto the 799 stored indices.
constexpr std::array<std::int16_t, kDernierSlotParametre + 1> ConstruitIndexParSlot() {
    // Slot 0 is never assigned, so it keeps -1 and IndexOfSlot rejects it by range anyway.
    std::array<std::int16_t, kDernierSlotParametre + 1> table{};
    for (auto& i : table) {
        i = -1;
    }
    for (int index = 0; index < kNbrParametresStockes; ++index) {
        // ConstruitIndex already proved each stored slot lies in 1..817, so this subscript stays
        // in bounds.
        const int slot = kIndex[static_cast<std::size_t>(index)].slot;
        if (table[static_cast<std::size_t>(slot)] != -1) {
            throw "two indices share a slot";
        }
        table[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(index);
    }
    int libres = 0;
    for (int slot = kPremierSlotParametre; slot <= kDernierSlotParametre; ++slot) {
        libres += table[static_cast<std::size_t>(slot)] == -1 ? 1 : 0;
    }
    // 817 slots minus 799 stored indices leaves exactly 18 free.
    if (libres != kNbrSlotsLibres) {
        throw "the parameter area has 18 free slots";
    }
    return table;
}

constexpr std::array<std::int16_t, kDernierSlotParametre + 1> kIndexParSlot = ConstruitIndexParSlot();

// A name and what it stands for, sorted by name for a binary search.
struct Nom {
    std::string_view nom;
    std::int16_t cible;
    // Ordering by name alone lets lower_bound search with a probe whose cible is ignored.
    constexpr bool operator<(const Nom& autre) const { return nom < autre.nom; }
};

template <std::size_t N> constexpr std::array<Nom, N> Trie(std::array<Nom, N> noms) {
    std::sort(noms.begin(), noms.end());
    for (std::size_t i = 1; i < N; ++i) {
        // After sorting, equal names sit side by side, so one pass over neighbours finds any
        // duplicate.
        if (noms[i - 1].nom == noms[i].nom) {
            throw "a name stands for one thing only";
        }
    }
    return noms;
}

constexpr std::size_t CompteMotsCles() {
    std::size_t n = 0;
    for (const ParameterInfo& p : kRows) {
        // Counts the non-empty keywords so the keyword list is sized exactly.
        n += *p.keyword != '\0' ? 1 : 0;
    }
    return n;
}

constexpr auto kMotsCles = Trie([] {
    std::array<Nom, CompteMotsCles()> noms{};
    std::size_t n = 0;
    for (const ParameterInfo& p : kRows) {
        if (*p.keyword != '\0') {
            noms[n++] = {p.keyword, p.index};
        }
    }
    return noms;
}());

// All 344 host names enter the list, so two host parameters sharing a name also stop the build.
constexpr auto kNomsHote = Trie([] {
    std::array<Nom, kNbrParametresHote> noms{};
    for (int i = 0; i < kNbrParametresHote; ++i) {
        noms[static_cast<std::size_t>(i)] = {kIndex[static_cast<std::size_t>(i)].hostName,
                                             static_cast<std::int16_t>(i)};
    }
    return noms;
}());

// The outputs by id, checked: every id 0..158 in order, each name (and second name) "OUT_" and at
// most 23 characters.
constexpr bool SortiesValides() {
    if (std::size(kOutputs) != kNbrSorties) {
        throw "one row for each output 0..158";
    }
    for (int id = 0; id < kNbrSorties; ++id) {
        const OutputInfo& s = kOutputs[id];
        if (s.id != id) {
            throw "outputs in id order";
        }
        // An output may have no name (id 48) or no second name; only the names present are
        // checked.
        for (const char* nom : {s.name, s.alias}) {
            if (nom == nullptr) {
                continue;
            }
            const std::string_view n(nom);
            if (!n.starts_with("OUT_") || n.size() > kLongueurMaxNomSortie) {
                throw "an output name begins with OUT_ and has at most 23 characters";
            }
        }
        if (s.name == nullptr && s.alias != nullptr) {
            throw "a second name belongs to a named output";
        }
    }
    return true;
}
static_assert(SortiesValides());

constexpr std::size_t CompteNomsSorties() {
    std::size_t n = 0;
    for (const OutputInfo& s : kOutputs) {
        // A second name counts as a separate entry pointing at the same id, so both spellings can
        // be looked up.
        n += (s.name != nullptr ? 1 : 0) + (s.alias != nullptr ? 1 : 0);
    }
    return n;
}

constexpr auto kNomsSorties = Trie([] {
    std::array<Nom, CompteNomsSorties()> noms{};
    std::size_t n = 0;
    for (const OutputInfo& s : kOutputs) {
        for (const char* nom : {s.name, s.alias}) {
            if (nom != nullptr) {
                noms[n++] = {nom, s.id};
            }
        }
    }
    return noms;
}());

template <std::size_t N> int Cherche(const std::array<Nom, N>& noms, std::string_view nom) {
    // lower_bound finds the first name not below the text; only an exact match returns its target.
    // For instance, a text falling between two names lands on the later one, fails the equality
    // test and answers -1.
    const auto it = std::lower_bound(noms.begin(), noms.end(), Nom{nom, 0});
    return it != noms.end() && it->nom == nom ? it->cible : -1;
}

} // namespace

const ParameterInfo* FindParameter(int index) {
    if (index < 0 || index >= kNbrIndices) {
        return nullptr;
    }
    return &kIndex[static_cast<std::size_t>(index)];
}

const ParameterInfo* FindParameterByKeyword(std::string_view keyword) {
    // An empty text goes straight to -1, so FindParameter answers nullptr.
    return FindParameter(keyword.empty() ? -1 : Cherche(kMotsCles, keyword));
}

const ParameterInfo* FindParameterByHostName(std::string_view hostName) {
    return FindParameter(hostName.empty() ? -1 : Cherche(kNomsHote, hostName));
}

ValueRange RangeOf(int index) {
    const ParameterInfo* p = FindParameter(index);
    if (p == nullptr) {
        return {0.0f, 0.0f};
    }
    // A ganged control has the range of the parameter it stands for, found through its source.
    if (p->kind == Ganged) {
        return RangeOf(p->source);
    }
    switch (p->kind) {
    case Cable:
        // A cable spans -2 up to the last output id, 158.
        return {-2.0f, static_cast<float>(kNbrSorties - 1)};
    case Rack2U:
        return {-1.0f, 5.0f};
    case Rack1U:
        return {-1.0f, 14.0f};
    default:
        return {0.0f, 1.0f};
    }
}

float AdmitValue(int index, float value, float previous) {
    const ParameterInfo* p = FindParameter(index);
    if (p == nullptr || p->kind == Action) {
        return value;
    }
    // A ganged control is judged by its source's kind and init value, so a ganged cable follows
    // the cable rule.
    const ParameterInfo& genre = p->kind == Ganged ? *FindParameter(p->source) : *p;
    const ValueRange r = RangeOf(index);
    if (genre.kind == Cable || genre.kind == Rack2U || genre.kind == Rack1U) {
        // Out of range or not finite means unplugged or empty: a cable value of 200 or NaN becomes
        // -1, while 158 passes unchanged.
        return std::isfinite(value) && value >= r.min && value <= r.max ? value : -1.0f;
    }
    if (!std::isfinite(value)) {
        // A NaN or infinite value falls back to the previous value, or to the row's init value if
        // that is not finite either; the result is then clamped.
        value = std::isfinite(previous) ? previous : genre.initValue;
    }
    // For example, 1.3 becomes 1.0 and -0.2 becomes 0.0 for a 0..1 parameter.
    return std::clamp(value, r.min, r.max);
}

const OutputInfo* FindOutput(long id) {
    if (id < 0 || id >= kNbrSorties) {
        return nullptr;
    }
    return &kOutputs[id];
}

const OutputInfo* FindOutputByName(std::string_view name) {
    return FindOutput(name.empty() ? -1 : Cherche(kNomsSorties, name));
}

int SlotOfIndex(int index) {
    const ParameterInfo* p = FindParameter(index);
    // Unstored indices carry slot -1 in their row, so no separate check is needed.
    return p != nullptr ? p->slot : -1;
}

int IndexOfSlot(int slot) {
    if (slot < kPremierSlotParametre || slot > kDernierSlotParametre) {
        return -1;
    }
    // A slot that holds no parameter holds -1 in the map, so it answers -1 like an out-of-range
    // number.
    return kIndexParSlot[static_cast<std::size_t>(slot)];
}

} // namespace ParameterModel
