// CResonnateur: fourteen prewarped bilinear sections (a low shelf, twelve bells, a high shelf)
// with gliding coefficients. The analog prototypes and the transform are in the header comment;
// here, with h = 1 / (2 rate) and s = (1 / h)(1 - z^-1)/(1 + z^-1), multiplying numerator and
// denominator by h^2 (1 + z^-1)^2 gives for N2 s^2 + N1 s + N0:
//
//   B0 = N2 + N1 h + N0 h^2,  B1 = 2 (N0 h^2 - N2),  B2 = N2 - N1 h + N0 h^2
//
// and the same for the denominator; all five are then divided by A0. The prewarped corner
// w = 2 rate tan(pi f / rate) maps back onto the digital frequency f exactly.
#include "engine/CResonnateur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr int64_t kTypeCloche = 4;
constexpr int64_t kTypePlateauHaut = 8;
constexpr int64_t kTypePlateauBas = 9;

// The bands: type, frequency in Hz and, for the bells, the frequency whose ratio to the band's
// gives the neutral Q (for the shelves the Q itself).
struct Bande {
    int64_t Type;
    float Frequence;
    float Reference;
};
constexpr Bande kBandes[CResonnateur::kNbrBandes] = {
    {kTypePlateauBas, 80.0f, 0.0f},  {kTypeCloche, 125.0f, 95.0f},      {kTypeCloche, 175.0f, 125.0f},
    {kTypeCloche, 250.0f, 175.0f},   {kTypeCloche, 350.0f, 250.0f},     {kTypeCloche, 500.0f, 350.0f},
    {kTypeCloche, 700.0f, 500.0f},   {kTypeCloche, 1000.0f, 700.0f},    {kTypeCloche, 1400.0f, 1000.0f},
    {kTypeCloche, 2000.0f, 1400.0f}, {kTypeCloche, 2800.0f, 2000.0f},   {kTypeCloche, 4000.0f, 2800.0f},
    {kTypeCloche, 5600.0f, 2400.0f}, {kTypePlateauHaut, 6400.0f, 0.0f},
};
constexpr float kQPlateau = 0.707f;
constexpr float kQualiteNeutre = 0.5f;
constexpr float kPenteQualite = 20.0f; // q = 1 or 0: Q times or divided by 11

constexpr float kEcartGlisse = 1e-5f; // a band glides while a coefficient is further than this
constexpr float kDither = 1e-30f;     // dither amplitude, of a value in [-1, 1)
constexpr uint32_t kAleaMultiplicateur = 16807;
constexpr uint32_t kAleaMantisse = 0x7FFFFF;
constexpr uint32_t kAleaExposant = 0x40000000; // with any mantissa: a float in [2, 4)
constexpr float kAleaCentre = 3.0f;

} // namespace

int64_t CResonnateur::Init(int64_t freqEch) {
    FreqEch = static_cast<float>(freqEch);
    CoefGlisse = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(kTempsGlisse * FreqEch)));
    for (int64_t b = 0; b < kNbrBandes; ++b) {
        X1[b] = X2[b] = Y1[b] = Y2[b] = 0.0;
        for (double& c : Courants[b]) {
            c = 0.0;
        }
        Courants[b][kB0] = 1.0;
        Actif[b] = 0;
    }
    return 0;
}

void CResonnateur::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    CoefGlisse = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(kTempsGlisse * FreqEch)));
    for (int64_t b = 0; b < kNbrBandes; ++b) {
        ConcoitBande(b);
    }
}

int64_t CResonnateur::Parametrage(const ParamResonnateur& param, int64_t sousCommande) {
    if (sousCommande != kCodeBande) {
        return 0;
    }
    const int64_t b = std::clamp(param.Index, int64_t{0}, kNbrBandes - 1);
    Gains[b] = param.GainBande;
    Qualites[b] = param.QualBande;
    Actif[b] = (param.GainBande != 0.0f) ? 1 : 0;
    ConcoitBande(b);
    return 0;
}

void CResonnateur::ConcoitBande(int64_t b) {
    const float q = Qualites[b];
    float haut = 1.0f;
    float bas = 1.0f;
    if (q > kQualiteNeutre) {
        haut = 1.0f + kPenteQualite * (q - kQualiteNeutre);
    } else {
        bas = 1.0f + kPenteQualite * (kQualiteNeutre - q);
    }

    const Bande& bande = kBandes[b];
    GainConception = Gains[b];
    FrequenceConception = bande.Frequence;
    TypeConception = bande.Type;
    QConception = (bande.Type == kTypeCloche) ? bande.Frequence / bande.Reference * haut / bas : kQPlateau;
    CalculCoefficient();
    Cibles[b][kB0] = N2;
    Cibles[b][kB1] = N1;
    Cibles[b][kB2] = N0;
    Cibles[b][kA1] = D1;
    Cibles[b][kA2] = D0;
}

// The design of the band in the design area (frequency, Q, gain in dB, type): analog numerator
// and the shared denominator s^2 + (w/Q) s + w^2, then the transform. A gain of 0 dB gives the
// identity without transform. Cuts design the boost of 1/g, whose numerator and denominator the
// transform then exchanges (a bell's cut keeps the 1/g in its denominator term, (w/g)/Q).
void CResonnateur::CalculCoefficient() {
    if (GainConception == 0.0f) {
        Identite();
        return;
    }
    const double w = 2.0 * std::numbers::pi * TransformationFrequence(FrequenceConception, FreqEch);
    const auto g = static_cast<float>(std::pow(10.0, static_cast<double>(GainConception) / 20.0));
    const bool echange = g < 1.0f;
    if (TypeConception == kTypePlateauHaut || TypeConception == kTypePlateauBas) {
        FiltrePlateau(w, echange ? 1.0f / g : g);
    } else {
        PasseBande(w, g);
    }
    D2 = 1.0;
    D1 = w / static_cast<double>(QConception);
    D0 = w * w;
    TransformationBilineaire(echange);
}

float CResonnateur::TransformationFrequence(float f, float freqEch) const {
    const double fe = freqEch;
    return static_cast<float>(fe * std::tan(std::numbers::pi * static_cast<double>(f) / fe) /
                              std::numbers::pi);
}

// Identity: B0 = A0 = 1, the others 0, as the transform would leave them.
void CResonnateur::Identite() {
    N2 = 1.0;
    N1 = N0 = 0.0;
    D2 = 1.0;
    D1 = D0 = 0.0;
}

// Bell numerator for the prewarped corner w and the linear gain g.
void CResonnateur::PasseBande(double w, float g) {
    const double q = QConception;
    N2 = 1.0;
    N1 = g < 1.0f ? (w / g) / q : static_cast<double>(g) * w / q;
    N0 = w * w;
}

// Shelf numerator for the prewarped corner w and the linear gain g >= 1.
void CResonnateur::FiltrePlateau(double w, float g) {
    const double wq = w / static_cast<double>(QConception);
    N1 = static_cast<float>(std::sqrt(wq * wq * static_cast<double>(g)));
    if (TypeConception == kTypePlateauHaut) {
        N2 = g;
        N0 = w * w;
    } else {
        N2 = 1.0;
        N0 = static_cast<double>(g) * w * w;
    }
}

void CResonnateur::TransformationBilineaire(bool echange) {
    const double h = static_cast<float>(1.0 / (2.0 * static_cast<double>(FreqEch)));
    const double h2 = h * h;
    const double b0 = N2 + N1 * h + N0 * h2;
    const double b1 = 2.0 * (N0 * h2 - N2);
    const double b2 = N2 - N1 * h + N0 * h2;
    const double a0 = D2 + D1 * h + D0 * h2;
    const double a1 = 2.0 * (D0 * h2 - D2);
    const double a2 = D2 - D1 * h + D0 * h2;
    N2 = b0;
    N1 = b1;
    N0 = b2;
    D2 = a0;
    D1 = a1;
    D0 = a2;
    if (echange) {
        std::swap(N2, D2);
        std::swap(N1, D1);
        std::swap(N0, D0);
    }
    N2 /= D2;
    N1 /= D2;
    N0 /= D2;
    D1 /= D2;
    D0 /= D2;
    D2 = 1.0;
}

void CResonnateur::Traitement(float* buffer, int64_t n) {
    if (buffer == nullptr) {
        return;
    }
    Buffer = buffer;
    TailleBuffer = n;
    for (int64_t b = 0; b < kNbrBandes; ++b) {
        if (Actif[b] != 0) {
            Filtrage(b);
        }
    }
}

void CResonnateur::Filtrage(int64_t b) {
    double* courants = Courants[b];
    const double* cibles = Cibles[b];
    bool glisse = false;
    for (int64_t c = 0; c < kNbrCoefs; ++c) {
        glisse = glisse || std::fabs(cibles[c] - courants[c]) > static_cast<double>(kEcartGlisse);
    }
    // A steady band filters with its targets and leaves its current coefficients alone.
    const double* coefs = glisse ? courants : cibles;
    const double k = CoefGlisse;
    double x1 = X1[b], x2 = X2[b], y1 = Y1[b], y2 = Y2[b];
    uint32_t alea = Alea;
    for (int64_t i = 0; i < TailleBuffer; ++i) {
        if (glisse) {
            for (int64_t c = 0; c < kNbrCoefs; ++c) {
                courants[c] += k * (cibles[c] - courants[c]);
            }
        }
        alea = ((alea * kAleaMultiplicateur) & kAleaMantisse) | kAleaExposant;
        const float x = Buffer[i];
        const double entree = (std::bit_cast<float>(alea) - kAleaCentre) * kDither + x;
        const double y =
            coefs[kB0] * entree + coefs[kB1] * x1 + coefs[kB2] * x2 - coefs[kA1] * y1 - coefs[kA2] * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        Buffer[i] = static_cast<float>(y);
    }
    X1[b] = x1;
    X2[b] = x2;
    Y1[b] = y1;
    Y2[b] = y2;
    Alea = alea;
}
