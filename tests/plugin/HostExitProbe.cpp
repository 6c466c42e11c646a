// A host that leaves the plug-in the way real hosts and scanners do, run as a process of its own
// (a CTest test): it exits 0 when the plug-in survived, anything else (a crash, a sanitizer report)
// fails the test.
//
//     fluxgrid-host-exit-probe LIBRARY exit      one instance open and rendering, then exit()
//     fluxgrid-host-exit-probe LIBRARY unload    two instances, one closed, the library unloaded
//                                                with the other still open, then exit()
//     fluxgrid-host-exit-probe LIBRARY reload    an instance open, the library unloaded and loaded
//                                                again, a second instance, both closed, unloaded
//
// With a third argument `editor` (needs DISPLAY), the first instance's editor opens into a window
// of the probe's and is idled before the sequence, so JUCE's Desktop and tooltip window exist: in
// exit and unload the editors stay open as a careless host leaves them (unload opens one on the
// instance that outlives the library too, and closes the first instance with its editor open); in
// reload the first editor is idled across the reload and closed before its instance.
#include "MidiTestSupport.h"
#include "platform/vst2/VstAbi.h"
#include "support/Xvfb.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Entry = AEffect* (*)(audioMasterCallback);

VstIntPtr Hote(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr Envoie(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

int Echec(const std::string& texte) {
    std::fprintf(stderr, "fluxgrid-host-exit-probe: %s\n", texte.c_str());
    return 1;
}

void* Charge(const char* chemin) {
    void* bibliotheque = dlopen(chemin, RTLD_NOW | RTLD_LOCAL);
    if (bibliotheque == nullptr) {
        std::fprintf(stderr, "fluxgrid-host-exit-probe: %s\n", dlerror());
    }
    return bibliotheque;
}

// An instance opened as hosts open one, with a block rendered and a note playing.
AEffect* Ouvre(void* bibliotheque) {
    auto entree = reinterpret_cast<Entry>(dlsym(bibliotheque, "VSTPluginMain"));
    AEffect* e = entree != nullptr ? entree(Hote) : nullptr;
    if (e == nullptr || e->magic != kEffectMagic) {
        return nullptr;
    }
    Envoie(e, effOpen);
    Envoie(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Envoie(e, effSetBlockSize, 0, 256);
    Envoie(e, effMainsChanged, 0, 1);
    fluxtest::ListeMidi note;
    note.ajoute(0x90, 60, 100);
    Envoie(e, effProcessEvents, 0, 0, note.liste());
    std::vector<float> g(256), d(256);
    float* sorties[2] = {g.data(), d.data()};
    e->processReplacing(e, nullptr, sorties, 256);
    return e;
}

void Ferme(AEffect* e) {
    Envoie(e, effMainsChanged, 0, 0);
    Envoie(e, effClose);
}

// The host's side of the editors: its connection to the display and one window per editor.
struct Ecran {
    Display* dpy = nullptr;

    Window fenetre(AEffect* e) const {
        ERect* rect = nullptr;
        Envoie(e, effEditGetRect, 0, 0, &rect);
        const int largeur = rect != nullptr ? rect->right - rect->left : 640;
        const int hauteur = rect != nullptr ? rect->bottom - rect->top : 480;
        const Window w =
            XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(largeur),
                                static_cast<unsigned>(hauteur), 0, 0, 0);
        XMapWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }

    // The editor opened into a window of its own, idled until it sits in that window, then a few
    // more times.
    bool ouvreEditeur(AEffect* e) const {
        const Window parent = fenetre(e);
        if (Envoie(e, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) {
            return false;
        }
        const auto idle = [e] { Envoie(e, effEditIdle); };
        if (!fluxtest::pumpUntil(
                idle, [&] { return fluxtest::childCount(dpy, parent) > 0; }, dpy,
                std::chrono::milliseconds(30000))) {
            return false;
        }
        idleEditeur(e, 5);
        return true;
    }

    void idleEditeur(AEffect* e, int fois) const {
        for (int k = 0; k < fois; ++k) {
            Envoie(e, effEditIdle);
            XSync(dpy, False);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool editeur = argc == 4 && std::string(argv[3]) == "editor";
    if (argc != 3 && !editeur) {
        return Echec("usage: fluxgrid-host-exit-probe LIBRARY exit|unload|reload [editor]");
    }
    const char* chemin = argv[1];
    const std::string cas = argv[2];
    Ecran ecran;
    if (editeur) {
        ecran.dpy = XOpenDisplay(nullptr);
    }
    if (editeur && ecran.dpy == nullptr) {
        return Echec("no display for the editor");
    }
    fluxtest::DossierDonneesTemporaire();
    void* bibliotheque = Charge(chemin);
    if (bibliotheque == nullptr) {
        return 1;
    }
    AEffect* premiere = Ouvre(bibliotheque);
    if (premiere == nullptr) {
        return Echec("no instance");
    }
    if (editeur && !ecran.ouvreEditeur(premiere)) {
        return Echec("the editor did not open");
    }
    if (cas == "exit") {
        std::exit(0);
    }
    if (cas == "unload") {
        AEffect* seconde = Ouvre(bibliotheque);
        if (seconde == nullptr) {
            return Echec("no second instance");
        }
        if (editeur && !ecran.ouvreEditeur(seconde)) {
            return Echec("the second editor did not open");
        }
        Ferme(premiere);
        dlclose(bibliotheque);
        std::exit(0);
    }
    if (cas == "reload") {
        dlclose(bibliotheque);
        bibliotheque = Charge(chemin);
        if (bibliotheque == nullptr) {
            return 1;
        }
        AEffect* seconde = Ouvre(bibliotheque);
        if (seconde == nullptr) {
            return Echec("no instance after the reload");
        }
        if (editeur) {
            ecran.idleEditeur(premiere, 5);
            Envoie(premiere, effEditClose);
        }
        Ferme(premiere);
        Ferme(seconde);
        dlclose(bibliotheque);
        if (ecran.dpy != nullptr) {
            XCloseDisplay(ecran.dpy);
        }
        if (dlopen(chemin, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
            return Echec("the library stayed loaded after its last instance and unload");
        }
        return 0;
    }
    return Echec("unknown case " + cas);
}
