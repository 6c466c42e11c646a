#include "patchtext/PatchTextReader.h"

#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/ParameterTable.h"
#include "patchtext/PatchTextEncoder.h"
#include "presets/CCPFileIO.h"

#include <climits>
#include <cstring>

namespace ParameterModel {
namespace {

// The mixer's LINK, CLIP and INV parameters: stored from a text, but unknown to GetTypeParametre.
constexpr int kPremierMixeurSansType = 526;
constexpr int kDernierMixeurSansType = 572;

// The parameter whose slot a keyword's value goes into: the one whose slot the writer read (its
// own, but for the crossed chorus pair); none for the momentary buttons, which the text always
// carries as 0, and for the positions.
const ParameterInfo* Cible(const ParameterInfo* p) {
    if (p == nullptr || p->kind == ParameterKind::Button || p->kind == ParameterKind::Position) {
        return nullptr;
    }
    return p->writtenFrom >= 0 ? FindParameter(p->writtenFrom) : p;
}

const ParameterInfo* Parametre(const char* motCle) {
    return motCle != nullptr ? FindParameterByKeyword(motCle) : nullptr;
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

// Whether the token just read ran into the end of the data: the byte that ended it was none, or
// a zero byte (a plain value there is not taken). Looks at the byte before the read position and
// puts the position back; a stream that cannot tell its position answers false.
bool FinDesDonnees(CCPFileIO& fichier) {
    long position = 0;
    if (fichier.GetPos(&position) != CCPFileIO::kOk || position <= 0 ||
        fichier.SetPos(position - 1) != CCPFileIO::kOk) {
        return false;
    }
    unsigned char dernier = 0;
    const bool lu = fichier.Read(&dernier, 1, 1) == 1;
    fichier.SetPos(position);
    return lu && (dernier == 0 || (dernier >= 33 && dernier <= 122));
}

bool Chiffre(char c) {
    return c >= '0' && c <= '9';
}

bool CommencePar(const char* texte, const char* mot) {
    for (; *mot != '\0'; ++texte, ++mot) {
        if ((*texte | 0x20) != *mot) {
            return false;
        }
    }
    return true;
}

// A number as the C library's atof reads it, with '.' as the decimal separator; false (valeur
// unchanged) when the text does not begin with one.
bool LitNombre(const char* texte, float& valeur) {
    const char* c = texte + ((*texte == '+' || *texte == '-') ? 1 : 0);
    if (!Chiffre(*c) && !(*c == '.' && Chiffre(c[1])) && !CommencePar(c, "inf") && !CommencePar(c, "nan")) {
        return false;
    }
    valeur = pelmora_atof(texte);
    return true;
}

// An integer as "%d" reads it: a sign, then digits up to the first other byte. False (valeur
// unchanged) without digits or when it does not fit an int.
bool LitEntier(const char* texte, int& valeur) {
    const bool negatif = *texte == '-';
    const char* c = texte + ((*texte == '+' || *texte == '-') ? 1 : 0);
    if (!Chiffre(*c)) {
        return false;
    }
    long long n = 0;
    for (; Chiffre(*c); ++c) {
        n = n * 10 + (*c - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    n = negatif ? -n : n;
    if (n > INT_MAX) {
        return false;
    }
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
    if (!LitJeton(fichier, premier)) {
        return Lecture::Fin;
    }
    bool lisible = !TropLong(premier);
    if (std::strchr(premier, '.') != nullptr) {
        return lisible && LitNombre(premier, valeur) ? Lecture::Lue : Lecture::Illisible;
    }
    int entiers[4] = {0, 0, 0, 0};
    lisible = LitEntier(premier, entiers[0]) && lisible;
    for (int k = 1; k < 4; ++k) {
        char motCle[kTailleJetonSortie];
        if (!LitJeton(fichier, motCle)) {
            return Lecture::Fin;
        }
        if (fichier.ScanInt(&entiers[k]) != CCPFileIO::kOk) {
            if (k == 3) {
                return Lecture::Fin;
            }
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
    const ParameterInfo* p = Parametre(motCle);
    if (p == nullptr || (p->index >= kPremierMixeurSansType && p->index <= kDernierMixeurSansType)) {
        return -1;
    }
    index = p->index;
    return p->input;
}

bool AffecteParametre(PatchRecord& record, const char* motCle, float valeur) {
    const ParameterInfo* cible = Cible(Parametre(motCle));
    return cible != nullptr && SetParameter(record, cible->index, valeur);
}

void LireTextePatch(CCPFileIO& fichier, PatchRecord& record, AttributsLus* attributs) {
    // The values of the start of the read, each taken as other threads may be storing into the record.
    PatchRecord initial{};
    CopieCellules(initial, record);
    char motCle[kTailleJetonMotCle + 1];
    if (!LitJeton(fichier, motCle)) {
        return;
    }
    // The header: its lines are recognised by their first token, until a token is none of them.
    for (;;) {
        if (std::strcmp(motCle, "Nom") == 0 || motCle[0] == '#') {
            fichier.Gets(sizeof motCle, motCle);
        } else if (std::strcmp(motCle, "@ATTR") == 0) {
            if (!LitJeton(fichier, motCle)) {
                return;
            }
            if (attributs != nullptr && !TropLong(motCle)) {
                attributs->ConsiderAttribut(motCle);
            }
        } else {
            break;
        }
        if (!LitJeton(fichier, motCle)) {
            return;
        }
    }
    // The parameter lines: a keyword and its value, until a token is missing.
    do {
        long index = -1;
        const bool cable = GetTypeParametre(motCle, index) >= 0;
        float valeur = 0.0f;
        Lecture lecture = Lecture::Lue;
        if (cable) {
            char nom[kTailleJetonSortie];
            if (!LitJeton(fichier, nom)) {
                return;
            }
            valeur = static_cast<float>(GetIndexSortie(nom));
        } else if (EstParametreCode(index)) {
            lecture = LitValeurCodee(fichier, valeur);
        } else {
            char texte[kTailleJetonValeur + 1];
            if (!LitJeton(fichier, texte) || FinDesDonnees(fichier)) {
                return;
            }
            lecture = !TropLong(texte) && LitNombre(texte, valeur) ? Lecture::Lue : Lecture::Illisible;
        }
        if (lecture == Lecture::Fin) {
            return;
        }
        // A value that cannot be read keeps the parameter's value of the start of the read; one that
        // is no number or lies outside its range is settled as a host's value is.
        const ParameterInfo* cible = Cible(Parametre(motCle));
        if (cible == nullptr) {
            continue;
        }
        const float precedente = GetParameter(initial, cible->index);
        valeur = lecture == Lecture::Illisible ? precedente : AdmitValue(cible->index, valeur, precedente);
        AffecteParametre(record, motCle, valeur);
    } while (LitJeton(fichier, motCle));
}

} // namespace ParameterModel
