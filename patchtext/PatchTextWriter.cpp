/*
 * Writes a preset's text: three header lines holding the given names, one "@ATTR name=value" line
 * per attribute of the preset, then a line per parameter index that has a keyword, in index order.
 * Each line is gathered in a Lignes object and goes to the file in a single Write when Fin ends
 * it. The first Write the file refuses is kept as the result, so every later line is dropped and
 * the function answers that code. An encoded parameter spans four lines, which PatchTextReader
 * reads back as one group.
 */
#include "patchtext/PatchTextWriter.h"

#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "patchtext/PatchTextEncoder.h"
#include "patchtext/PatchTextReader.h"
#include "presets/CCPFileIO.h"
#include "presets/CPreset.h"

#include <charconv>
#include <string>

namespace ParameterModel {
namespace {

constexpr const char* kEnTetes[3] = {
    "Nom du fichier      : ", "Nom de la banque    : ", "Nom de l'instrument : "};
constexpr const char* kAttribut = "@ATTR ";

// The keyword and output-name buffers below use the reader's token limits, so this check keeps the
// table's keyword and output-name sizes within them and a written token reads back uncut.
static_assert(kTailleJetonMotCle >= static_cast<int>(kTailleMotCle) &&
              kTailleJetonSortie >= static_cast<int>(kTailleNomSortie));

// One line at a time: the text is gathered, then written whole.
class Lignes {
public:
    // Reserving room up front keeps typical lines from growing the string while they are gathered.
    explicit Lignes(CCPFileIO& fichier) : fichier(fichier) { ligne.reserve(128); }

    Lignes& operator<<(const char* texte) {
        // A null name, such as a missing header name, is written as nothing after its label.
        ligne += texte != nullptr ? texte : "";
        return *this;
    }

    Lignes& operator<<(int entier) {
        char texte[16];
        // Sixteen bytes hold any int, sign included (at most eleven characters), so to_chars
        // cannot fail here and ptr marks the end of the digits.
        ligne.append(texte, std::to_chars(texte, texte + sizeof texte, entier).ptr);
        return *this;
    }

    // The float as "%e" prints it in the "C" locale: one digit, '.', six digits, an exponent of at
    // least two digits.
    Lignes& operator<<(float valeur) {
        char texte[32];
        // to_chars ignores the locale, so the separator is always '.'; precision 6 in scientific
        // form turns 0.5 into "5.000000e-01".
        const auto fin = std::to_chars(texte, texte + sizeof texte, static_cast<double>(valeur),
                                       std::chars_format::scientific, 6);
        ligne.append(texte, fin.ptr);
        return *this;
    }

    // Ends the line and writes it; false once a write has been refused (the later lines are dropped).
    bool Fin() {
        ligne += '\n';
        // Once a Write has been refused, nothing more is written, but the line is still cleared so
        // the object stays ready.
        if (resultat == CCPFileIO::kOk) {
            resultat = fichier.Write(ligne.data(), 1, static_cast<int>(ligne.size()));
        }
        ligne.clear();
        return resultat == CCPFileIO::kOk;
    }

    int Resultat() const { return resultat; }

private:
    CCPFileIO& fichier;
    std::string ligne;
    int resultat = CCPFileIO::kOk;
};

} // namespace

int EcrireTextePatch(CCPFileIO& fichier, const PatchRecord& record, EtatEntrees& entrees,
                     const char* nomFichier, const char* nomBanque, const char* nomInstrument,
                     const CPreset* preset) {
    Lignes lignes(fichier);
    const char* const noms[3] = {nomFichier, nomBanque, nomInstrument};
    for (int i = 0; i < 3; ++i) {
        if (!(lignes << kEnTetes[i] << noms[i]).Fin()) {
            return lignes.Resultat();
        }
    }
    // A null preset gives no attribute lines; the count is asked again on each pass.
    for (int a = 0; preset != nullptr && a < preset->GetNbAttributs(); ++a) {
        const CAttribut* attribut = preset->GetAttributAt(a);
        if (!(lignes << kAttribut << attribut->GetAttr() << "=" << attribut->GetValue()).Fin()) {
            return lignes.Resultat();
        }
    }
    for (long index = 0; index < kNbrParametresStockes; ++index) {
        char motCle[kTailleJetonMotCle];
        char nomSortie[kTailleJetonSortie];
        float valeur = 0.0f;
        // GetNomParametre answers nonzero for a patch cable, whose value is then the output name
        // in nomSortie rather than valeur.
        const bool cable = GetNomParametre(record, entrees, motCle, &valeur, index, nomSortie) != 0;
        // An index without a keyword comes back with an empty keyword and writes no line.
        if (motCle[0] == '\0') {
            continue;
        }
        if (cable) {
            lignes << motCle << " " << nomSortie;
        } else if (EstParametreCode(index)) {
            int entiers[4];
            Encoder::getInstance().encodeFloat(valeur, entiers[0], entiers[1], entiers[2], entiers[3]);
            // The first three encoded integers each end their own line here; the fourth is left
            // open so the shared Fin below ends it, like the other branches.
            for (int k = 0; k < 3; ++k) {
                if (!(lignes << motCle << " " << entiers[k]).Fin()) {
                    return lignes.Resultat();
                }
            }
            lignes << motCle << " " << entiers[3];
        } else {
            lignes << motCle << " " << valeur;
        }
        if (!lignes.Fin()) {
            return lignes.Resultat();
        }
    }
    return CCPFileIO::kOk;
}

} // namespace ParameterModel
