#include "presets/OldControllerTemplate.h"

#include "midimap/ControlMap.h"
#include "midimap/ControlMapClient.h"
#include "presets/CCPFileIO.h"
#include "presets/PluginSpecific.h"
#include "presets/Singleton.h"
#include "presets/juce_zfgPreferencesManagerImplementation.h"

#include <cstring>
#include <memory>
#include <mutex>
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
    // Instances constructed at once on two threads import one after the other: the second finds the
    // import recorded, or tries again after the first failed.
    static std::mutex importLock;
    const std::lock_guard lock(importLock);
    juce_zfgPreferencesManagerImplementation* preferences =
        Singleton<juce_zfgPreferencesManagerImplementation>::getInstance();
    if (preferences->getBoolValue(DuzirazZalkPrefs::kPrefConfigImported, false)) {
        return 0;
    }
    std::unique_ptr<CCPFileIO> fichier(OuvrirFichierControlMidiLecture(settings));
    if (fichier == nullptr) {
        // Nothing to import: recorded all the same, so that a template put there later is never
        // imported.
        preferences->setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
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

    // Recorded once the configuration is in its file: whatever the template holds, it is then
    // imported. While the control folder cannot take the file, nothing is recorded and the next
    // construction tries again.
    if (const juce::Result written = client.write(); written.failed()) {
        juce::Logger::writeToLog("Old controller template: " + juce::String(settings->controlMidiFile) +
                                 " is not imported yet, its configuration could not be written (" +
                                 written.getErrorMessage() +
                                 "); it is tried again when the next instance starts");
        return 0;
    }
    preferences->setValue(DuzirazZalkPrefs::kPrefConfigImported, true);
    return 0;
}
