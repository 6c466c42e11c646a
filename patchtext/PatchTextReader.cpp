#include "patchtext/PatchTextReader.h"

#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/PatchKeywords.h"
#include "patchtext/PatchTextEncoder.h"
#include "presets/CCPFileIO.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

namespace ParameterModel {
namespace {

// Keywords that no writer writes, known to GetTypeParametre only: the position parameters.
struct MotCleMenu {
    const char* motCle;
    int index;
};

constexpr MotCleMenu kMotsClesMenus[] = {
    {"FICHIER_MENU", 696}, {"BANQUE_MENU", 697}, {"INSTRUMENT_MENU", 698}};

// The mixer's LINK, CLIP and INV parameters: stored from a text, but unknown to GetTypeParametre.
constexpr int kPremierMixeurSansType = 526;
constexpr int kDernierMixeurSansType = 572;

constexpr std::size_t kNbrMotsCles = 790 + std::size(kMotsClesMenus); // the table's keywords and the menus

// A keyword as the reader resolves it.
struct MotCleLu {
    std::string_view cle;
    int index;  // GetTypeParametre's index; -1 when it does not know the keyword
    int entree; // the engine input of a cable keyword; -1 for the others
    int cible;  // the parameter whose slot AffecteParametre writes; -1 when it stores nothing
};

struct SortieLue {
    std::string_view cle;
    int id;
};

template <typename T> bool ParCle(const T& a, const T& b) {
    return a.cle < b.cle;
}

// The parameter whose slot the writer reads for the value row of index: its own, but for the
// crossed chorus pair. Found by asking the keyword table with a record whose every slot holds the
// index it belongs to.
class ParametreLu : public EtatEntrees {
public:
    ParametreLu() {
        for (int i = 0; i < kNbrParametresStockes; ++i)
            SetParameter(sonde, i, static_cast<float>(i));
    }
    int operator()(int index) {
        char motCle[kTailleMotCle];
        char nomSortie[kTailleNomSortie];
        float valeur = -1.0f;
        GetNomParametre(sonde, *this, motCle, &valeur, index, nomSortie);
        return static_cast<int>(valeur);
    }
    long GetEtatEntree(long) override { return -1; }

private:
    PatchRecord sonde{};
};

// Every keyword of the table and the menu keywords, sorted for a binary search; made once, on
// first use, without allocation.
const std::array<MotCleLu, kNbrMotsCles>& MotsCles() {
    static const std::array<MotCleLu, kNbrMotsCles> mots = [] {
        std::array<MotCleLu, kNbrMotsCles> table{};
        ParametreLu lu;
        std::size_t n = 0;
        for (int index = 0; index < kNbrParametresStockes && n < kNbrMotsCles; ++index) {
            if (*MotCle(index) == '\0')
                continue;
            const bool sansType = index >= kPremierMixeurSansType && index <= kDernierMixeurSansType;
            const GenreLigne genre = Genre(index);
            table[n++] = {MotCle(index), sansType ? -1 : index,
                          genre == GenreLigne::Cable ? static_cast<int>(GetIndexEntree(index)) : -1,
                          genre == GenreLigne::Valeur  ? lu(index)
                          : genre == GenreLigne::Cable ? index
                                                       : -1};
        }
        for (const MotCleMenu& menu : kMotsClesMenus)
            table[n++] = {menu.motCle, menu.index, -1, -1};
        std::sort(table.begin(), table.end(), ParCle<MotCleLu>);
        return table;
    }();
    return mots;
}

// The output names, sorted likewise.
const std::array<SortieLue, kNbrSorties>& NomsSorties() {
    static const std::array<SortieLue, kNbrSorties> noms = [] {
        std::array<SortieLue, kNbrSorties> table{};
        for (int id = 0; id < kNbrSorties; ++id) {
            const char* nom = NomSortie(id);
            table[static_cast<std::size_t>(id)] = {nom != nullptr ? nom : "", nom != nullptr ? id : -1};
        }
        std::sort(table.begin(), table.end(), ParCle<SortieLue>);
        return table;
    }();
    return noms;
}

template <typename T, std::size_t N> const T* Cherche(const std::array<T, N>& table, const char* texte) {
    if (texte == nullptr || *texte == '\0')
        return nullptr;
    const std::string_view cle(texte);
    const auto it = std::lower_bound(table.begin(), table.end(), cle,
                                     [](const T& entree, std::string_view c) { return entree.cle < c; });
    return it != table.end() && it->cle == cle ? &*it : nullptr;
}

// --- Tokens and numbers ---

// The next token into buffer; false when none is left (the end of the data, or a zero byte).
template <std::size_t N> bool LitJeton(CCPFileIO& fichier, char (&buffer)[N]) {
    return fichier.ScanString(buffer, static_cast<int>(N)) == CCPFileIO::kOk && buffer[0] != '\0';
}

// Whether a token filled its buffer, which is one byte larger than its limit: it is too long, and
// what is in the buffer is only its beginning.
template <std::size_t N> bool TropLong(const char (&buffer)[N]) {
    return std::strlen(buffer) >= N - 1;
}

bool Chiffre(char c) {
    return c >= '0' && c <= '9';
}

bool CommencePar(const char* texte, const char* mot) {
    for (; *mot != '\0'; ++texte, ++mot)
        if ((*texte | 0x20) != *mot)
            return false;
    return true;
}

// A number as the C library's atof reads it, with '.' as the decimal separator; false (valeur
// unchanged) when the text does not begin with one.
bool LitNombre(const char* texte, float& valeur) {
    const char* c = texte + ((*texte == '+' || *texte == '-') ? 1 : 0);
    if (!Chiffre(*c) && !(*c == '.' && Chiffre(c[1])) && !CommencePar(c, "inf") && !CommencePar(c, "nan"))
        return false;
    valeur = pelmora_atof(texte);
    return true;
}

// An integer as "%d" reads it: a sign, then digits up to the first other byte. False (valeur
// unchanged) without digits or when it does not fit an int.
bool LitEntier(const char* texte, int& valeur) {
    const bool negatif = *texte == '-';
    const char* c = texte + ((*texte == '+' || *texte == '-') ? 1 : 0);
    if (!Chiffre(*c))
        return false;
    long long n = 0;
    for (; Chiffre(*c); ++c) {
        n = n * 10 + (*c - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    n = negatif ? -n : n;
    if (n > INT_MAX)
        return false;
    valeur = static_cast<int>(n);
    return true;
}

enum class Lecture { Lue, Illisible, Fin };

// The value of an encoded parameter: one plain number when its first token holds '.', otherwise
// four integers, the first being that token and each of the other three the rest of a line after
// its keyword. Fin when the data ends before the group does (the fourth line with nothing after its
// keyword included).
Lecture LitValeurCodee(CCPFileIO& fichier, float& valeur) {
    char premier[kTailleJetonCode + 1];
    if (!LitJeton(fichier, premier))
        return Lecture::Fin;
    bool lisible = !TropLong(premier);
    if (std::strchr(premier, '.') != nullptr)
        return lisible && LitNombre(premier, valeur) ? Lecture::Lue : Lecture::Illisible;
    int entiers[4] = {0, 0, 0, 0};
    lisible = LitEntier(premier, entiers[0]) && lisible;
    for (int k = 1; k < 4; ++k) {
        char motCle[kTailleJetonSortie];
        if (!LitJeton(fichier, motCle))
            return Lecture::Fin;
        if (fichier.ScanInt(&entiers[k]) != CCPFileIO::kOk) {
            if (k == 3)
                return Lecture::Fin;
            lisible = false;
        }
    }
    lisible =
        lisible && Encoder::getInstance().decodeFloat(entiers[0], entiers[1], entiers[2], entiers[3], valeur);
    return lisible ? Lecture::Lue : Lecture::Illisible;
}

} // namespace

bool EstParametreCode(long index) {
    return index >= 0 && index < kNbrParametresHote && index % 23 == 0;
}

long GetTypeParametre(const char* motCle, long& index) {
    index = -1;
    const MotCleLu* mot = Cherche(MotsCles(), motCle);
    if (mot == nullptr || mot->index < 0)
        return -1;
    index = mot->index;
    return mot->entree;
}

bool AffecteParametre(PatchRecord& record, const char* motCle, float valeur) {
    const MotCleLu* mot = Cherche(MotsCles(), motCle);
    return mot != nullptr && mot->cible >= 0 && SetParameter(record, mot->cible, valeur);
}

long GetIndexSortie(const char* nom) {
    const SortieLue* sortie = Cherche(NomsSorties(), nom);
    return sortie != nullptr ? sortie->id : -1;
}

void LireTextePatch(CCPFileIO& fichier, PatchRecord& record, AttributsLus* attributs) {
    const PatchRecord initial = record;
    char motCle[kTailleJetonMotCle + 1];
    if (!LitJeton(fichier, motCle))
        return;
    // The header: its lines are recognised by their first token, until a token is none of them.
    for (;;) {
        if (std::strcmp(motCle, "Nom") == 0 || motCle[0] == '#') {
            fichier.Gets(sizeof motCle, motCle);
        } else if (std::strcmp(motCle, "@ATTR") == 0) {
            if (!LitJeton(fichier, motCle))
                return;
            if (attributs != nullptr && !TropLong(motCle))
                attributs->ConsiderAttribut(motCle);
        } else {
            break;
        }
        if (!LitJeton(fichier, motCle))
            return;
    }
    // The parameter lines: a keyword and its value, until a token is missing.
    do {
        long index = -1;
        const bool cable = GetTypeParametre(motCle, index) >= 0;
        float valeur = 0.0f;
        Lecture lecture = Lecture::Lue;
        if (cable) {
            char nom[kTailleJetonSortie];
            if (!LitJeton(fichier, nom))
                return;
            valeur = static_cast<float>(GetIndexSortie(nom));
        } else if (EstParametreCode(index)) {
            lecture = LitValeurCodee(fichier, valeur);
        } else {
            char texte[kTailleJetonValeur + 1];
            if (!LitJeton(fichier, texte))
                return;
            lecture = !TropLong(texte) && LitNombre(texte, valeur) ? Lecture::Lue : Lecture::Illisible;
        }
        if (lecture == Lecture::Fin)
            return;
        if (lecture == Lecture::Illisible) {
            const MotCleLu* mot = Cherche(MotsCles(), motCle);
            if (mot == nullptr || mot->cible < 0)
                continue;
            valeur = GetParameter(initial, mot->cible);
        }
        AffecteParametre(record, motCle, valeur);
    } while (LitJeton(fichier, motCle));
}

} // namespace ParameterModel
