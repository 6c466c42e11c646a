// A fixed amount of rendering of one of the measuring patches (PatchsModZalk.h), for profilers
// that count instructions (valgrind --tool=callgrind) rather than time:
//   profil_engine_moteur complet|typique RATE BLOCKS
// renders 200 blocks past the attacks, then BLOCKS blocks inside Mesure(), the function to
// collect (callgrind --toggle-collect=Mesure).
#include "PatchsModZalk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[gnu::noinline]] float Mesure(CModZalk& m, long blocs) {
    std::vector<float> g(kNbrEchSynthese), d(kNbrEchSynthese);
    float somme = 0.0f;
    for (long b = 0; b < blocs; ++b) {
        m.Synthese(g.data(), d.data());
        somme += g[0] + d[0];
    }
    return somme;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "complet") != 0 && std::strcmp(argv[1], "typique") != 0)) {
        std::fprintf(stderr, "usage: %s complet|typique RATE BLOCKS\n", argv[0]);
        return 2;
    }
    const auto freqEch = static_cast<float>(std::atof(argv[2]));
    auto m = std::strcmp(argv[1], "complet") == 0 ? patchs::Complet(freqEch) : patchs::Typique(freqEch);
    std::vector<float> g(kNbrEchSynthese), d(kNbrEchSynthese);
    for (int b = 0; b < 200; ++b) {
        m->Synthese(g.data(), d.data());
    }
    std::printf("%g\n", static_cast<double>(Mesure(*m, std::atol(argv[3]))));
    return 0;
}
