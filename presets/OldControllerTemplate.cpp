#include "presets/OldControllerTemplate.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapClient.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include <cstring>
#include <memory>
#include <stdexcept>

CCPFileIO* OuvrirFichierControlMidiLecture(PluginSpecific* settings) {
    if (settings == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CCPFileIO> fichier(CCPFileIO::GetFileIO(settings));
    if (fichier == nullptr || fichier->Open(settings->controlMidiFile.c_str(), "r") != CCPFileIO::kOk) {
        return nullptr;
    }
    return fichier.release();
}

void LireModeleControlMidi(CCPFileIO& fichier, ControlMapClient& client, TypeParametreFn getTypeParametre) {
    // One byte more than a keyword may have, so that a longer token shows as one.
    char motCle[kTailleMaxMotCleControlMidi + 2];
    while (fichier.ScanString(motCle, sizeof motCle) == CCPFileIO::kOk) {
        long index = -1;
        bool cable = false;
        if (std::strlen(motCle) <= static_cast<std::size_t>(kTailleMaxMotCleControlMidi)) {
            cable = getTypeParametre(motCle, index) >= 0;
        }
        if (cable) {
            continue;
        }
        long nombre = 0;
        if (fichier.ScanLong(&nombre) != CCPFileIO::kOk) {
            return;
        }
        if (index < 0 || nombre < 0 || nombre > ControlMap::kLastNRPNId) {
            continue;
        }
        // NRPNs keep the template's number: 128 + the NRPN number is the id the MIDI input uses.
        const Type type = nombre <= ControlMap::kLastCCId ? kTypeCC : kTypeNRPN;
        client.assign(type, static_cast<int>(nombre), static_cast<int>(index));
    }
}

int ReadDuvozudControlMidi(PluginSpecific* settings, ControlMapClient& client,
                           TypeParametreFn getTypeParametre) {
    juce_zfgPreferencesManagerImplementation* preferences =
        Singleton<juce_zfgPreferencesManagerImplementation>::getInstance();
    if (preferences->getBoolValue(DuzirazZalkPrefs::kPrefConfigImported, false)) {
        return 0;
    }
    // Recorded before the template is opened: a template put there later is never imported.
    preferences->setValue(DuzirazZalkPrefs::kPrefConfigImported, true);

    std::unique_ptr<CCPFileIO> fichier(OuvrirFichierControlMidiLecture(settings));
    if (fichier == nullptr) {
        return 0;
    }
    try {
        client.create(kNomConfigurationImportee);
    } catch (const std::runtime_error&) {
        // The rows go into the configuration that is current, if any.
    }
    LireModeleControlMidi(*fichier, client, getTypeParametre);
    client.save();
    fichier->Close();
    return 0;
}
