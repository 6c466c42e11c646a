// The plug-in instance CDuziraz built directly, as the editor and the preset code reach it: host
// identity and queries, the state chunk in both byte orders, short and long, the MIDI channel,
// program names and paths, output and input names, the cable connections, the editor's lamps,
// the setParameter frame (ganged controls, resonator reset, positions, polyphony), the shared
// objects and their lifecycle, the refused construction, MIDI input and the preset-load counter.
#include "InstanceTestSupport.h"
#include "parameters/OutputNames.h"
#include "parameters/ParameterModel.h"
#include "parameters/PatchKeywords.h"
#include "platform/vst2/FakeHost.h"
#include "plugin/CDuziraz.h"
#include "presets/PresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using fluxtest::FakeHost;
using fluxtest::ListeMidi;

namespace {

// Deleting through this deleter lets each test's instances die at scope end, which the lifecycle
// tests rely on when they count live instances and watch the shared tree disappear.
struct Detruit {
    void operator()(CDuziraz* p) const { delete p; }
};
using InstanceDetenue = std::unique_ptr<CDuziraz, Detruit>;

// Each test starts and ends with no editor factory and no map factory installed, and with the
// recorders `Journal` and `Cartes` emptied. An instance made by `Cree` therefore has no editor
// unless the test installs a factory before creating it, and recorded calls come only from the
// current test.
class InstanceTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every instance of every test uses the same temporary data
    // folder.
    static void SetUpTestSuite() { fluxtest::DossierDonneesTemporaire(); }
    void SetUp() override {
        // The factories are consulted when an instance is built: `WheelRequestGoesToTheEditor`
        // installs the recorder first and only then expects `Editeur()` to be non-null.
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        CDuziraz::InstalleFabriqueCartes(nullptr);
        fluxtest::Journal() = {};
        fluxtest::Cartes() = {};
    }
    // Clearing again keeps a factory installed by one test, such as the failing or throwing ones,
    // out of any later test or suite.
    void TearDown() override {
        CDuziraz::InstalleFabriqueEditeur(nullptr);
        CDuziraz::InstalleFabriqueCartes(nullptr);
    }

    // The instance talks to the host through `FakeHost::callback`. Tests change the fixture's
    // `hote` after creation and expect answers to follow, so that callback reaches this fixture's
    // host object.
    InstanceDetenue Cree() { return InstanceDetenue(new CDuziraz(FakeHost::callback)); }

    // Renders n frames (replacing) and answers the left channel.
    static std::vector<float> Rend(CDuziraz& i, int n, float prealable = -7.0f) {
        // Both channels are prefilled with `prealable` (-7 by default, 9 in some tests) so any
        // frame the instance leaves unwritten still shows that value. Only the left channel is
        // returned.
        std::vector<float> g(static_cast<std::size_t>(n), prealable),
            d(static_cast<std::size_t>(n), prealable);
        float* sorties[2] = {g.data(), d.data()};
        i.processReplacing(nullptr, sorties, n);
        return g;
    }

    // Copies the `getChunk` bytes so the test keeps a snapshot taken at this moment, to compare or
    // replay later with `setChunk`.
    static std::vector<unsigned char> Chunk(CDuziraz& i) {
        void* donnees = nullptr;
        const VstInt32 taille = i.getChunk(&donnees);
        const auto* octets = static_cast<const unsigned char*>(donnees);
        return std::vector<unsigned char>(octets, octets + taille);
    }

    // The fake host behind `FakeHost::callback`; its fields (`vendor`, `product`,
    // `answersStrings`, `version`, `calls`) set the answers and record the requests.
    FakeHost hote;
};

// Compares floats by bit pattern, so a NaN restored from a chunk equals the NaN saved, and -0 and
// +0 are told apart.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// ---- Host identity and queries ----

TEST_F(InstanceTest, CanDoAnswersTheFourTextsAndRefusesEveryOther) {
    // The four accepted texts must match exactly: a lower-case variant or a trailing space is
    // refused with -1, like the empty text.
    auto i = Cree();
    struct Cas {
        const char* texte;
        VstInt32 reponse;
    };
    const Cas cas[] = {{"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1},
                       {"midiProgramNames", 1},    {"1in2out", 1},
                       {"sendVstEvents", -1},      {"", -1},
                       {"receivevstevents", -1},   {"2in2out", -1},
                       {"receiveVstTimeInfo", -1}, {"1in2out ", -1}};
    for (const Cas& c : cas) {
        // Copied into a `std::string` because `canDo` takes a non-const `char*`.
        std::string texte = c.texte;
        EXPECT_EQ(i->canDo(texte.data()), c.reponse) << c.texte;
    }
}

TEST_F(InstanceTest, VendorSpecificRequests) {
    auto i = Cree();
    char nom[40];
    // Filling the buffer with 'x' lets the test prove that nothing is written past byte 32.
    std::memset(nom, 'x', sizeof nom);
    struct Cas {
        VstInt32 index;
        VstIntPtr valeur;
        float option;
        VstIntPtr reponse;
    };
    // With 'PlmX', options 0, 0.9 and -0.9 answer 8, -1 answers the identification word, and 2.0,
    // NaN and 1e30 answer 0. Without an editor, the 'StCA'/'Whee' pair answers 0, and an unknown
    // code also answers 0.
    const Cas cas[] = {
        {CDuziraz::kVendorPlmX, 0, 0.0f, 8},
        {CDuziraz::kVendorPlmX, 0, 0.9f, 8},
        {CDuziraz::kVendorPlmX, 0, -0.9f, 8},
        {CDuziraz::kVendorPlmX, 0, 2.0f, 0},
        {CDuziraz::kVendorPlmX, 0, -1.0f, CDuziraz::kMotIdentification},
        {CDuziraz::kVendorPlmX, 0, std::numeric_limits<float>::quiet_NaN(), 0},
        {CDuziraz::kVendorPlmX, 0, 1.0e30f, 0},
        {CDuziraz::kVendorStCA, CDuziraz::kVendorWhee, 1.0f, 0}, // no editor
        {vstFourCC('a', 'b', 'c', 'd'), 0, 0.0f, 0},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(i->vendorSpecific(c.index, c.valeur, nom, c.option), c.reponse)
            << c.index << " " << c.valeur << " " << c.option;
    }
    // Option 25: the long name of parameter `value`, 32 bytes, the rest zero.
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorPlmX, 0, nom, 25.0f), 1);
    EXPECT_STREQ(nom, "AttackTime Vca1");
    // "AttackTime Vca1" is 15 characters, so bytes 15 through 31 must all be the zero padding of
    // the 32-byte field.
    for (int k = 15; k < 32; ++k) {
        EXPECT_EQ(nom[k], '\0') << k;
    }
    EXPECT_EQ(nom[32], 'x'); // nothing past 32 bytes
    // A null buffer gets no name and answers 0 even for option 25.
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorPlmX, 0, nullptr, 25.0f), 0);
}

// With a recording editor, the 'StCA'/'Whee' request passes its float option to the editor, which
// logs "wheel <option>". The return value is the editor's answer.
TEST_F(InstanceTest, WheelRequestGoesToTheEditor) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    ASSERT_NE(i->Editeur(), nullptr);
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorStCA, CDuziraz::kVendorWhee, nullptr, 2.0f), 1);
    // With the recorder's `roue` flag cleared, the request still reaches the editor (the second
    // journal entry) but answers 0. A second code other than 'Whee' never reaches the editor.
    fluxtest::Journal().roue = false;
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorStCA, CDuziraz::kVendorWhee, nullptr, -1.0f), 0);
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorStCA, 1234, nullptr, 2.0f), 0);
    const std::vector<std::string> attendus = {"wheel 2.000000", "wheel -1.000000"};
    EXPECT_EQ(fluxtest::Journal().appels, attendus);
    // 'PlmX' still answers with an editor.
    EXPECT_EQ(i->vendorSpecific(CDuziraz::kVendorPlmX, 0, nullptr, 0.0f), 8);
}

TEST_F(InstanceTest, IdentityPinsAndVu) {
    auto i = Cree();
    char texte[256] = {};
    EXPECT_TRUE(i->getEffectName(texte));
    EXPECT_STREQ(texte, "Fluxgrid");
    EXPECT_TRUE(i->getProductString(texte));
    EXPECT_STREQ(texte, "Fluxgrid");
    EXPECT_TRUE(i->getVendorString(texte));
    EXPECT_STREQ(texte, "Pelmora");
    EXPECT_EQ(i->getVendorVersion(), 2630);
    EXPECT_EQ(i->getVu(), 0.5f);
    EXPECT_EQ(i->getPlugCategory(), kPlugCategSynth);

    // `arrangementType` is preset to 77 to show that `getOutputProperties` fills only the label
    // and flags and leaves the host's field alone.
    VstPinProperties pin{};
    pin.arrangementType = 77;
    EXPECT_TRUE(i->getOutputProperties(0, &pin));
    EXPECT_STREQ(pin.label, "Vstx 1");
    EXPECT_EQ(pin.flags, 3);
    EXPECT_EQ(pin.arrangementType, 77); // left as the host gave it
    EXPECT_TRUE(i->getOutputProperties(1, &pin));
    EXPECT_STREQ(pin.label, "Vstx 2");
    // Only outputs 0 and 1 exist: index 2 and index -1 are both refused.
    EXPECT_FALSE(i->getOutputProperties(2, &pin));
    EXPECT_FALSE(i->getOutputProperties(-1, &pin));

    MidiProgramName programme{};
    // No MIDI program names are offered, and the program list never reports a change.
    EXPECT_EQ(i->getMidiProgramName(0, &programme), -1);
    EXPECT_EQ(i->getCurrentMidiProgram(0, &programme), -1);
    EXPECT_FALSE(i->hasMidiProgramsChanged(0));

    AEffect* e = i->getAeffect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // The host sees 344 parameters (0..343), while `setParameter` also takes internal indices up
    // to 798 and beyond. `AutomationAndEditGestures` shows that only the first 344 are reported to
    // the host.
    EXPECT_EQ(e->numParams, 344);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->uniqueID, 0x00514B58);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
}

TEST_F(InstanceTest, EffectEditionIsAnEffect) {
    // The effect edition keeps two inputs but changes the name, the category, the synth flag and
    // the unique id (0x00514B59 against 0x00514B58).
    InstanceDetenue i(new CDuziraz(FakeHost::callback, kEditionEffet));
    char texte[256] = {};
    i->getEffectName(texte);
    EXPECT_STREQ(texte, "Fluxgrid Efx");
    EXPECT_EQ(i->getPlugCategory(), kPlugCategEffect);
    EXPECT_EQ(i->getAeffect()->flags & effFlagsIsSynth, 0);
    EXPECT_EQ(i->getAeffect()->uniqueID, 0x00514B59);
    EXPECT_EQ(i->getAeffect()->numInputs, 2);
}

// The vendor and product strings are asked of the host at each call, not cached, so changing
// `hote` between calls changes each answer.
TEST_F(InstanceTest, HostRecognitionAsksTheHostEveryTime) {
    auto i = Cree();
    hote.vendor = "ProTools";
    EXPECT_TRUE(i->isRunningRTAS());
    EXPECT_FALSE(i->isRunningFL());
    hote.vendor = "Image-Line";
    EXPECT_TRUE(i->isRunningFL());
    hote.vendor = "DigitalPerformer";
    EXPECT_TRUE(i->isRunningMAS());
    hote.vendor = "FXpansion Audio";
    EXPECT_TRUE(i->isRunningDXI());
    hote.vendor = "PelmoraAudioUnit";
    EXPECT_TRUE(i->isRunningAudioUnit());
    EXPECT_FALSE(i->isRunningFL4());
    hote.product = "Logic Pro X";
    EXPECT_TRUE(i->isRunningLogic());
    hote.product = "Logi";
    EXPECT_FALSE(i->isRunningLogic());
    hote.answersStrings = false;
    // When the host answers no strings, `isRunningLogic` reports true while the vendor-based
    // checks such as `isRunningAudioUnit` report false.
    EXPECT_TRUE(i->isRunningLogic()); // no product string counts as Logic
    EXPECT_FALSE(i->isRunningAudioUnit());
}

TEST_F(InstanceTest, AutomationAndEditGestures) {
    auto i = Cree();
    hote.calls.clear();
    // Index 343 is the last host parameter, so `setParameterAutomated` both stores the value and
    // sends `audioMasterAutomate`. Indices 344 and 930 lie past `numParams`: they are handled, but
    // no automation message goes out.
    i->setParameterAutomated(343, 0.25f);
    ASSERT_EQ(hote.count(audioMasterAutomate), 1);
    EXPECT_EQ(hote.last(audioMasterAutomate)->index, 343);
    EXPECT_EQ(i->getParameter(343), 0.25f);
    i->setParameterAutomated(344, 0.5f);
    i->setParameterAutomated(930, 0.5f);
    EXPECT_EQ(hote.count(audioMasterAutomate), 1);
    EXPECT_EQ(i->getParameter(344), 0.5f);

    // These four tags are answered true but never forwarded as edit gestures to the host, while
    // tag 0 sends one begin and one end.
    for (VstInt32 tag : {9107, 9111, 9112, 9113}) {
        EXPECT_TRUE(i->beginEdit(tag));
        EXPECT_TRUE(i->endEdit(tag));
    }
    EXPECT_EQ(hote.count(audioMasterBeginEdit), 0);
    EXPECT_TRUE(i->beginEdit(0));
    EXPECT_TRUE(i->endEdit(0));
    EXPECT_EQ(hote.count(audioMasterBeginEdit), 1);
    EXPECT_EQ(hote.count(audioMasterEndEdit), 1);
    long x = 1, y = 1;
    // `getViewPosition` answers true and writes 0, 0 over the caller's 1, 1.
    EXPECT_TRUE(i->getViewPosition(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// ---- State chunk ----

// Sets values over the whole record: host parameters, internal settings, cables, positions.
void Remplit(CDuziraz& i) {
    // (k*37)%101/100 spreads the 344 host values over 0..1, mostly distinct. For example, k=3
    // gives 111%101=10, so 0.10.
    for (int k = 0; k < 344; ++k) {
        i.setParameter(k, static_cast<float>((k * 37) % 101) / 100.0f);
    }
    // Beyond the host parameters: cable 577 is connected to output 0, 660 to output 45 (input
    // 132), 699 to output 77 (input 136), and 700 = -2 frees input 137. The chunk round trip
    // checks that these survive.
    i.setParameter(412, 3.0f);
    i.setParameter(577, 0.0f);
    i.setParameter(660, 45.0f);
    i.setParameter(699, 77.0f);
    i.setParameter(700, -2.0f);
    i.setParameter(798, 5.0f / 13.0f);
    char nom[] = "Mon son";
    i.setProgramName(nom);
    i.ChangeMidiChannel(5);
}

TEST_F(InstanceTest, ChunkRoundTripRestoresTheWholeState) {
    // The map factory's current map id (5) is written into the record when the chunk is taken.
    CDuziraz::InstalleFabriqueCartes(fluxtest::FabriqueCartesTest);
    fluxtest::Cartes().courant = 5;
    auto a = Cree();
    Remplit(*a);
    void* donnees = nullptr;
    // The chunk is 3392 bytes with either value of the second argument, and its bytes equal the
    // instance's `Record()` byte for byte.
    EXPECT_EQ(a->getChunk(&donnees, false), 3392);
    EXPECT_EQ(a->getChunk(&donnees, true), 3392);
    const auto chunk = Chunk(*a);
    EXPECT_EQ(std::memcmp(chunk.data(), &a->Record(), 3392), 0);
    EXPECT_EQ(a->Record().controlMapId, 5);

    // Instance `b` is created with no current map, and the load list is cleared afterwards, so the
    // single expected load of map 5 can only come from the chunk.
    fluxtest::Cartes().courant = -1;
    auto b = Cree();
    fluxtest::Cartes().charges.clear();
    std::vector<unsigned char> copie = chunk;
    EXPECT_EQ(b->setChunk(copie.data(), static_cast<VstInt32>(copie.size())), 0);
    // Indices 0..798 cover every stored parameter; `IndicesOutsideTheStoreOnlyNotify` shows that
    // 799 is not stored.
    for (int k = 0; k < 799; ++k) {
        EXPECT_EQ(Bits(b->getParameter(k)), Bits(a->getParameter(k))) << k;
    }
    char nom[256] = {};
    b->getProgramName(nom);
    EXPECT_STREQ(nom, "Mon son");
    EXPECT_EQ(b->GetMidiChannel(), 5);
    EXPECT_EQ(fluxtest::Cartes().charges, std::vector<int>{5});
    // The cable values of `Remplit` come back as connections: 660 = 45 on input 132, 699 = 77 on
    // input 136, and 700 = -2 leaves input 137 free.
    EXPECT_EQ(b->GetEtatEntree(132), 45);
    EXPECT_EQ(b->GetEtatEntree(136), 77);
    EXPECT_EQ(b->GetEtatEntree(137), -1);
    EXPECT_EQ(std::memcmp(Chunk(*b).data(), chunk.data(), 3392), 0);
}

TEST_F(InstanceTest, AChunkLoadIsOnePatchLoadForTheEditor) {
    auto a = Cree();
    Remplit(*a);
    const auto plein = Chunk(*a);
    auto b = Cree();
    const unsigned avant = b->PatchLoadEpoch();
    b->setChunk(const_cast<unsigned char*>(plein.data()), static_cast<VstInt32>(plein.size()));
    // A chunk load moves `PatchLoadEpoch` by exactly 2 and leaves no load in progress afterwards.
    EXPECT_EQ(b->PatchLoadEpoch(), avant + 2) << "one begin and one end";
    EXPECT_FALSE(b->PatchLoading());
}

TEST_F(InstanceTest, MapIdUnchangedWithoutACurrentMap) {
    CDuziraz::InstalleFabriqueCartes(fluxtest::FabriqueCartesTest);
    auto a = Cree();
    fluxtest::Cartes().defaut = 9;
    std::vector<unsigned char> chunk = Chunk(*a);
    ASSERT_EQ(a->Record().controlMapId, 0);
    // A chunk that ends before the map id keeps the default map's id.
    chunk.resize(3388);
    a->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
    EXPECT_EQ(a->Record().controlMapId, 9);
    EXPECT_EQ(fluxtest::Cartes().charges.back(), 9);
    EXPECT_EQ(Chunk(*a)[3388], 9); // no current map: the id stays
}

std::vector<unsigned char> Inverse(std::vector<unsigned char> chunk) {
    // Swaps the byte order of a 4-byte cell in place, e.g. bytes 0,1,2,3 become 3,2,1,0.
    const auto inverse = [&](int cellule) {
        std::swap(chunk[4 * cellule], chunk[4 * cellule + 3]);
        std::swap(chunk[4 * cellule + 1], chunk[4 * cellule + 2]);
    };
    // Cells 0..817 (bytes 0..3271) are numbers, as are cell 846 (the MIDI channel at byte 3384)
    // and cell 847 (the map id at byte 3388). Cells 818..845 hold the 64-byte path at 3272 and the
    // 48-byte name at 3336, which are text and keep their order.
    for (int c = 0; c <= 817; ++c) {
        inverse(c);
    }
    inverse(846);
    inverse(847);
    return chunk;
}

TEST_F(InstanceTest, ByteReversedChunkRestoresTheSameState) {
    CDuziraz::InstalleFabriqueCartes(fluxtest::FabriqueCartesTest);
    // 0x01020304 has four different bytes, so a map id read in the wrong byte order would show up
    // as a different number.
    fluxtest::Cartes().courant = 0x01020304;
    auto a = Cree();
    Remplit(*a);
    const auto chunk = Chunk(*a);
    fluxtest::Cartes().courant = -1;

    auto b = Cree();
    fluxtest::Cartes().charges.clear();
    auto inverse = Inverse(chunk);
    b->setChunk(inverse.data(), static_cast<VstInt32>(inverse.size()));
    for (int k = 0; k < 799; ++k) {
        EXPECT_EQ(Bits(b->getParameter(k)), Bits(a->getParameter(k))) << k;
    }
    EXPECT_EQ(b->GetMidiChannel(), 5);
    EXPECT_EQ(fluxtest::Cartes().charges, std::vector<int>{0x01020304});
    char nom[256] = {};
    b->getProgramName(nom);
    EXPECT_STREQ(nom, "Mon son");
    // `setChunk` recognizes the reversed order and stores the state in this machine's order, so
    // the chunk taken from `b` equals the unreversed original.
    EXPECT_EQ(std::memcmp(Chunk(*b).data(), chunk.data(), 3392), 0);
}

TEST_F(InstanceTest, ShortChunkKeepsTheInitPatchInItsTail) {
    auto a = Cree();
    const auto defaut = Chunk(*a);
    Remplit(*a);
    const auto plein = Chunk(*a);

    for (bool inverse : {false, true}) {
        auto b = Cree();
        // 100 bytes are cells 0..24. The reversed case takes the same 100 bytes from the fully
        // reversed chunk.
        std::vector<unsigned char> court(plein.begin(), plein.begin() + 100);
        if (inverse) {
            std::vector<unsigned char> tout = Inverse(plein);
            court.assign(tout.begin(), tout.begin() + 100);
        }
        b->setChunk(court.data(), 100);
        const auto lu = Chunk(*b);
        // Cells 0..24 from the chunk, in this machine's order; the rest the init patch.
        EXPECT_EQ(std::memcmp(lu.data(), plein.data(), 100), 0) << inverse;
        // The compared tail ends at 3384, before the channel and map id cells. The program name at
        // 3336 lies outside the 100 bytes, so it stays the init patch's "defaut".
        EXPECT_EQ(std::memcmp(lu.data() + 100, defaut.data() + 100, 3384 - 100), 0) << inverse;
        char nom[256] = {};
        b->getProgramName(nom);
        EXPECT_STREQ(nom, "defaut");
    }
}

TEST_F(InstanceTest, LongChunkIsReadUpToTheRecord) {
    auto a = Cree();
    Remplit(*a);
    auto long_ = Chunk(*a);
    // Bytes past 3392 (filled with 0xEE) are ignored: `b` ends up with the same 3392 bytes as `a`.
    long_.resize(5000, 0xEE);
    auto b = Cree();
    b->setChunk(long_.data(), static_cast<VstInt32>(long_.size()));
    EXPECT_EQ(std::memcmp(Chunk(*b).data(), Chunk(*a).data(), 3392), 0);
    // Nothing and a negative size copy nothing.
    auto c = Cree();
    const auto avant = Chunk(*c);
    // A negative size and a null pointer both leave the state unchanged.
    c->setChunk(long_.data(), -5);
    c->setChunk(nullptr, 3392);
    EXPECT_EQ(std::memcmp(Chunk(*c).data(), avant.data(), 3392), 0);
}

TEST_F(InstanceTest, MidiChannelFromAChunkIsSanitised) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    struct Cas {
        float lu;
        long canal;
    };
    // A channel read from the chunk is truncated when it lies in 0..16 (16.9 becomes 16). Anything
    // at 17 or above, any negative value, NaN or a huge value becomes 0. The sanitized value is
    // both kept in the record and announced to the editor as "channel n".
    const Cas cas[] = {{16.9f, 16},  {17.0f, 0}, {-1.0f, 0},
                       {-0.5f, 0},   {3.0f, 3},  {std::numeric_limits<float>::quiet_NaN(), 0},
                       {1.0e20f, 0}, {0.0f, 0}};
    for (const Cas& c : cas) {
        auto chunk = Chunk(*i);
        // Byte 4*846 = 3384 is the channel cell; the float is written there in this machine's
        // order.
        std::memcpy(chunk.data() + 4 * 846, &c.lu, 4);
        fluxtest::Journal().appels.clear();
        i->setChunk(chunk.data(), 3392);
        EXPECT_EQ(i->GetMidiChannel(), c.canal) << c.lu;
        EXPECT_EQ(i->Record().midiChannel, static_cast<float>(c.canal)) << c.lu;
        EXPECT_EQ(fluxtest::Journal().appels.back(), "channel " + std::to_string(c.canal));
    }
}

TEST_F(InstanceTest, ProgramNamesAndPathsStayInTheirFields) {
    auto i = Cree();
    // A host name longer than 47 characters is cut.
    std::string longNom(100, 'n');
    i->setProgramName(longNom.data());
    char nom[256] = {};
    i->getProgramName(nom);
    // The program name field keeps 47 characters plus its terminator.
    EXPECT_EQ(std::string(nom), std::string(47, 'n'));
    EXPECT_TRUE(i->getProgramNameIndexed(0, 0, nom));
    // Only program 0 exists: indexed names and copies of any other program are refused.
    EXPECT_FALSE(i->getProgramNameIndexed(0, 1, nom));
    EXPECT_FALSE(i->copyProgram(1));
    EXPECT_FALSE(i->copyProgram(-1));
    EXPECT_TRUE(i->copyProgram(0));

    // Texts without their terminator in a chunk are read no further than their field.
    auto chunk = Chunk(*i);
    // The 64-byte path field at 3272 is filled with no terminator, and slashes are placed at
    // offsets 3 and 10. That splits it into "ppp" (0..2), "pppppp" (4..9) and a 53-character
    // preset name (11..63). Nothing is read beyond the field.
    std::memset(chunk.data() + 3272, 'p', 64);
    chunk[3272 + 3] = '/';
    chunk[3272 + 10] = '/';
    std::memset(chunk.data() + 3336, 'q', 48);
    i->setChunk(chunk.data(), 3392);
    EXPECT_EQ(i->NomFichier(), "ppp");
    EXPECT_EQ(i->NomBanque(), "pppppp");
    EXPECT_EQ(std::string(i->NomInstrument()), std::string(64 - 11, 'p'));
    i->getProgramName(nom);
    // The 48-byte name field, also without a terminator, is read as exactly 48 'q'.
    EXPECT_EQ(std::string(nom), std::string(48, 'q').substr(0, 48));

    // Joined names are cut to 63 characters and terminated.
    i->SetNomsCourants(std::string(40, 'a').c_str(), std::string(40, 'b').c_str(), "c");
    i->ChangementNomProgramme();
    const std::string chemin(i->Record().programPath, strnlen(i->Record().programPath, 64));
    // 40 'a' + "/" + 40 'b' + "/c" is cut to 63 characters: 40 + 1 + 22 = 63, with byte 63 left as
    // the terminator.
    EXPECT_EQ(chemin, std::string(40, 'a') + "/" + std::string(22, 'b'));
    EXPECT_EQ(i->Record().programPath[63], '\0');

    // Splitting: one "/" gives two names, three give a preset name holding the third.
    i->SetNomsCourants("Banque", "Sous", "");
    i->ChangementNomProgramme();
    i->LectureNomProgramme();
    EXPECT_EQ(i->NomFichier(), "Banque");
    EXPECT_EQ(i->NomBanque(), "Sous");
    EXPECT_EQ(i->NomInstrument(), "");
    i->SetNomsCourants("a", "b", "c/d");
    i->ChangementNomProgramme();
    i->LectureNomProgramme();
    EXPECT_EQ(i->NomInstrument(), "c/d");
}

TEST_F(InstanceTest, ByteOrderJudgement) {
    // 0.5 reversed is a tiny positive number: both readings lie in 0..1, nothing decided.
    EXPECT_EQ(CDuziraz::shouldSwapChunk(0.5f), 0);
    // 0.3 reversed is negative: only the direct reading is in range.
    EXPECT_EQ(CDuziraz::shouldSwapChunk(0.3f), 2);
    float f = 0.3f;
    CDuziraz::swapFloat(&f);
    EXPECT_EQ(CDuziraz::shouldSwapChunk(f), 1);
    EXPECT_EQ(CDuziraz::shouldSwapChunk(-0.3f), 0); // both out of range
    // As the cases show, 2 means read directly, 1 means swap, and 0 means undecided. A NaN read
    // directly judges for swapping.
    EXPECT_EQ(CDuziraz::shouldSwapChunk(std::numeric_limits<float>::quiet_NaN()), 1);
}

// ---- Names and routing ----

TEST_F(InstanceTest, EveryOutputNameAndIdBothWays) {
    char nom[ParameterModel::kTailleNomSortie];
    int nommees = 0;
    // Output ids 0..158 each have a name. Id 48 is "None" and maps back to -1; the other 158 start
    // with "OUT_" and map back to their own id.
    for (long id = 0; id <= 158; ++id) {
        CDuziraz::GetNomSortie(nom, id);
        if (id == 48) {
            EXPECT_STREQ(nom, "None");
            EXPECT_EQ(CDuziraz::GetIndexSortie(nom), -1);
            continue;
        }
        ++nommees;
        EXPECT_EQ(std::strncmp(nom, "OUT_", 4), 0) << id;
        EXPECT_EQ(CDuziraz::GetIndexSortie(nom), id) << nom;
    }
    EXPECT_EQ(nommees, 158);
    // Ids below 0 or above 158 are named "None" rather than read past the table.
    for (long id : {-1L, 159L, 1000L}) {
        CDuziraz::GetNomSortie(nom, id);
        EXPECT_STREQ(nom, "None");
    }
    CDuziraz::GetNomSortie(nom, 0);
    EXPECT_STREQ(nom, "OUT_OSC1_SAW");
    EXPECT_EQ(CDuziraz::GetIndexSortie("OUT_ZFG_RIGHT"), 158);
    EXPECT_EQ(CDuziraz::GetIndexSortie("OUT_TRIGG_ON_CLAVIER"), 77);
    // Two spellings both map to output 77. Lookup is exact and case-sensitive, and the empty text
    // and null both give -1.
    EXPECT_EQ(CDuziraz::GetIndexSortie("OUT_TRIGG_CLAVIER"), 77);
    EXPECT_EQ(CDuziraz::GetIndexSortie("None"), -1);
    EXPECT_EQ(CDuziraz::GetIndexSortie("out_osc1_saw"), -1);
    EXPECT_EQ(CDuziraz::GetIndexSortie(""), -1);
    EXPECT_EQ(CDuziraz::GetIndexSortie(nullptr), -1);
}

// The cable table, as runs (first index, last index, first input).
struct Course {
    int premier, dernier, entree;
};
const Course kCables[] = {{573, 573, 83},  {574, 576, 80},  {577, 577, 84},  {578, 578, 88},  {579, 581, 85},
                          {582, 582, 89},  {583, 583, 93},  {584, 586, 90},  {587, 587, 94},  {588, 659, 0},
                          {660, 663, 132}, {664, 695, 100}, {699, 706, 136}, {710, 711, 144}, {712, 712, 149},
                          {713, 713, 148}, {714, 717, 150}, {719, 721, 158}, {725, 725, 161}, {729, 729, 162},
                          {733, 733, 163}, {737, 737, 164}, {741, 741, 165}, {745, 745, 166}, {749, 749, 167},
                          {753, 753, 168}, {754, 757, 154}, {762, 770, 169}, {771, 771, 179}, {772, 772, 178},
                          {773, 773, 180}, {774, 774, 182}, {775, 775, 181}, {776, 797, 183}};

TEST_F(InstanceTest, EveryCableParameterReachesItsEngineInput) {
    // Every index not covered by a run, and every negative index, must map to -1. The runs add up
    // to 190 cables.
    std::vector<long> attendu(1100, -1);
    int cables = 0;
    for (const Course& c : kCables) {
        for (int k = c.premier; k <= c.dernier; ++k) {
            attendu[static_cast<std::size_t>(k)] = c.entree + (k - c.premier);
            ++cables;
        }
    }
    EXPECT_EQ(cables, 190);
    for (long k = -5; k < 1100; ++k) {
        EXPECT_EQ(CDuziraz::GetIndexEntree(k), k < 0 ? -1 : attendu[static_cast<std::size_t>(k)]) << k;
    }

    // Each cable parameter connects its input, and -2 frees it again.
    auto i = Cree();
    for (const Course& c : kCables) {
        for (int k = c.premier; k <= c.dernier; ++k) {
            const long entree = c.entree + (k - c.premier);
            // 12.7 connects output 12, the value truncated.
            i->setParameter(k, 12.7f);
            EXPECT_EQ(i->GetEtatEntree(entree), 12) << k;
            // -2 frees the input (the input then reads -1), but the stored parameter keeps -2.
            i->setParameter(k, -2.0f);
            EXPECT_EQ(i->GetEtatEntree(entree), -1) << k;
            EXPECT_EQ(i->getParameter(k), -2.0f);
        }
    }
    EXPECT_EQ(i->GetEtatEntree(-1), -1);
    EXPECT_EQ(i->GetEtatEntree(205), -1);
    EXPECT_EQ(i->GetNbrEntrees(), 205);
    EXPECT_EQ(i->GetNbrSorties(), 159);
}

// Setting the same output twice leaves one connection. `GetEtatSortie` answers the reverse link,
// so output 12 reports input 84.
TEST_F(InstanceTest, ConnectionsMoveAndIgnoreNoNumbers) {
    auto i = Cree();
    i->setParameter(577, 12.0f);
    i->setParameter(577, 12.0f);
    EXPECT_EQ(i->GetEtatEntree(84), 12);
    EXPECT_EQ(i->GetEtatSortie(12), 84);
    i->setParameter(577, 3.0f);
    EXPECT_EQ(i->GetEtatEntree(84), 3);
    // A value that is no number, or one past the last output (5000), disconnects the input instead
    // of connecting anything.
    i->setParameter(577, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(i->GetEtatEntree(84), -1);
    i->setParameter(577, 5000.0f);
    EXPECT_EQ(i->GetEtatEntree(84), -1);
    for (int n = 0; n < 3; ++n) {
        i->setParameter(660, -1.0f); // a free amplifier input stays free
    }
    EXPECT_EQ(i->GetEtatEntree(132), -1);
    char motCle[ParameterModel::kTailleMotCle], sortie[ParameterModel::kTailleNomSortie];
    float valeur = 0;
    i->setParameter(577, 45.0f);
    // For a cable, `GetNomParametre` answers the keyword and the connected output's name: output
    // 45 is "OUT_FILT1_OUTPUT".
    EXPECT_EQ(i->GetNomParametre(motCle, &valeur, 577, sortie), 1);
    EXPECT_STREQ(motCle, "INPUT_FILTRE1");
    EXPECT_STREQ(sortie, "OUT_FILT1_OUTPUT");
}

// ---- The editor's lamps and checks ----

TEST_F(InstanceTest, LampsReadAndClear) {
    auto i = Cree();
    EXPECT_EQ(i->GetEtatMidi(), 0);
    ListeMidi midi;
    midi.ajoute(0x90, 60, 100);
    i->processEvents(midi.liste());
    // The MIDI lamp is read and cleared: lit once after the events, then dark on the next read.
    EXPECT_EQ(i->GetEtatMidi(), 1);
    EXPECT_EQ(i->GetEtatMidi(), 0);
    Rend(*i, 64);
    // The note lamp lights only after a render plays the note. Lamps outside 0..31 answer 0, and
    // so do follower pulses outside the valid indices.
    EXPECT_EQ(i->GetEtatNote(0), 1);
    EXPECT_EQ(i->GetEtatNote(-1), 0);
    EXPECT_EQ(i->GetEtatNote(32), 0);
    EXPECT_EQ(i->GetPulseSuiveur(4), 0);
    EXPECT_EQ(i->GetPulseSuiveur(-1), 0);
    EXPECT_EQ(i->GetPulseSuiveur(2), i->GetPulseSuiveur(2));
    EXPECT_EQ(i->GetPulseSequencer(), 0);
    EXPECT_GE(i->GetEtatSeq(), 0);
    EXPECT_LE(i->GetEtatSeq(), 7);
    EXPECT_EQ(i->GetEtatEntreeLeft(), 0);
    i->IdleFunction();
    i->beep(true);
    i->beep(false);
    // Input activity: read and cleared.
    std::vector<float> entree(512, 0.5f), g(512), d(512);
    float* entrees[2] = {entree.data(), entree.data()};
    float* sorties[2] = {g.data(), d.data()};
    // Cable 664 drives input 100 (the run 664..695 starts at input 100), here set to output 136.
    i->setParameter(664, 136.0f); // the left input into the mixer, so the engine reads it
    for (int n = 0; n < 4; ++n) {
        i->processReplacing(entrees, sorties, 512);
    }
    EXPECT_EQ(i->GetEtatEntreeLeft(), 1);
    EXPECT_EQ(i->GetEtatEntreeLeft(), 0);
}

TEST_F(InstanceTest, NameChecksWithoutBanks) {
    auto i = Cree();
    // With no banks, every name check answers false, a null name included.
    EXPECT_FALSE(i->bankNameExists("Bass"));
    EXPECT_FALSE(i->subbankNameExists("Bass", -1));
    EXPECT_FALSE(i->presetNameExists("Bass", 0, 99));
    EXPECT_FALSE(i->bankNameExists(nullptr));
}

// ---- The setParameter frame ----

TEST_F(InstanceTest, GangedControlStoresThreeAndNotifiesFourTimes) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    fluxtest::Journal().parametres.clear();
    // Index 930 is not stored itself (it reads back 0). It stores its value into 496, 499 and 502,
    // and the editor is told of all three and then of 930.
    i->setParameter(930, 0.3f);
    const std::vector<std::pair<int, float>> attendus = {{496, 0.3f}, {499, 0.3f}, {502, 0.3f}, {930, 0.3f}};
    EXPECT_EQ(fluxtest::Journal().parametres, attendus);
    EXPECT_EQ(i->getParameter(496), 0.3f);
    EXPECT_EQ(i->getParameter(930), 0.0f);
    // A ganged cable connects all three oscillators' inputs.
    i->setParameter(979, 94.0f); // FM1 of oscillators 4, 5, 6: 612, 620, 628
    EXPECT_EQ(i->GetEtatEntree(24), 94);
    EXPECT_EQ(i->GetEtatEntree(32), 94);
    EXPECT_EQ(i->GetEtatEntree(40), 94);
}

TEST_F(InstanceTest, ResonatorResetAbove0_5) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    for (int k = 163; k <= 189; ++k) {
        i->setParameter(k, 0.9f);
    }
    i->setParameter(352, 0.0f);
    fluxtest::Journal().parametres.clear();
    // At exactly 0.5 nothing is reset; only 814 itself is notified.
    i->setParameter(814, 0.5f);
    EXPECT_EQ(fluxtest::Journal().parametres.size(), 1u);
    EXPECT_EQ(i->getParameter(163), 0.9f);
    // Above 0.5, levels and qualities return to 0.5 and 352 and 353 to 1.0, and 814 itself falls
    // back to 0.
    i->setParameter(814, 0.51f);
    for (int k : {163, 176, 177, 188, 189, 524, 525}) {
        EXPECT_EQ(i->getParameter(k), 0.5f) << k;
    }
    EXPECT_EQ(i->getParameter(352), 1.0f);
    EXPECT_EQ(i->getParameter(353), 1.0f);
    EXPECT_EQ(i->getParameter(814), 0.0f);
    EXPECT_EQ(fluxtest::Journal().parametres.back().first, 814);
    // 14 levels, 14 qualities, the volume, 2 sends, then 814 itself (and the 0.5 call before).
    EXPECT_EQ(fluxtest::Journal().parametres.size(), 1u + 14 + 14 + 1 + 2 + 1);
}

TEST_F(InstanceTest, IndicesOutsideTheStoreOnlyNotify) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    const auto avant = Chunk(*i);
    fluxtest::Journal().parametres.clear();
    // Indices that are negative, past 798, or in the gaps 813 and 929 reach the editor as
    // notifications only: the chunk is unchanged, and unstored indices read back 0.
    for (int k : {-1, 799, 813, 929, 945, 2000}) {
        i->setParameter(k, 0.7f);
    }
    EXPECT_EQ(fluxtest::Journal().parametres.size(), 6u);
    EXPECT_EQ(std::memcmp(Chunk(*i).data(), avant.data(), 3392), 0);
    EXPECT_EQ(i->getParameter(-1), 0.0f);
    EXPECT_EQ(i->getParameter(1028), 0.0f);
}

TEST_F(InstanceTest, PositionsAndPolyphonyKeepOddValuesInRange) {
    auto i = Cree();
    const float impairs[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             1.0e30f,
                             -1.0e30f,
                             -0.2f,
                             2.0f,
                             0.5f};
    for (float v : impairs) {
        // Positions 696..698, 798 and 523 fed with NaN, infinities, huge values and values outside
        // 0..1 must still leave non-negative indices and a renderable instance.
        for (int k : {696, 697, 698, 798, 523}) {
            i->setParameter(k, v);
            i->setParameter(798, v);
        }
        EXPECT_GE(i->GetIndiceFichier(), 0);
        EXPECT_GE(i->GetIndiceBanque(), 0);
        EXPECT_GE(i->GetIndiceInstrument(), 0);
        Rend(*i, 128);
    }
    // The stored value is held within 0..1; one that is no number keeps the value before it.
    i->setParameter(798, -3.5f);
    EXPECT_EQ(i->getParameter(798), 0.0f);
    i->setParameter(798, 0.25f);
    i->setParameter(798, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(i->getParameter(798), 0.25f);
}

// ---- Life ----

TEST_F(InstanceTest, InstancesShareTheProcessObjectsAndTheLastFreesThem) {
    // Asserted first so that an instance leaked by an earlier test is reported here instead of
    // being blamed on the sharing rules.
    ASSERT_EQ(CDuziraz::InstancesVivantes(), 0);
    EXPECT_EQ(CDuziraz::ptree, nullptr);
    auto a = Cree();
    // `ptree` and `mPluginSpecific` are static: the first live instance creates them, later
    // instances share them, and the last one frees them. A new instance after that creates them
    // again.
    PresetTree* arbre = CDuziraz::ptree;
    PluginSpecific* reglages = CDuziraz::mPluginSpecific;
    ASSERT_NE(arbre, nullptr);
    ASSERT_NE(reglages, nullptr);
    EXPECT_EQ(a->getPluginSpecific(), reglages);
    {
        auto b = Cree();
        EXPECT_EQ(CDuziraz::ptree, arbre);
        EXPECT_EQ(CDuziraz::mPluginSpecific, reglages);
        EXPECT_EQ(CDuziraz::InstancesVivantes(), 2);
        // An empty library still lists one entry, "All".
        EXPECT_EQ(b->GetNbrFichiers(), 1); // only "All" in an empty library
    }
    EXPECT_EQ(CDuziraz::ptree, arbre);
    EXPECT_EQ(CDuziraz::InstancesVivantes(), 1);
    a.reset();
    EXPECT_EQ(CDuziraz::ptree, nullptr);
    EXPECT_EQ(CDuziraz::mPluginSpecific, nullptr);
    EXPECT_EQ(CDuziraz::InstancesVivantes(), 0);
    auto c = Cree(); // the cycle starts again
    EXPECT_NE(CDuziraz::ptree, nullptr);
}

TEST_F(InstanceTest, RefusedConstructionDoesNotRefuseTheNext) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEchec);
    // A failed editor factory makes `Cree` return null without setting `oome` and without leaving
    // the instance counted. The next construction succeeds.
    EXPECT_EQ(CDuziraz::Cree(FakeHost::callback, kEditionInstrument), nullptr);
    EXPECT_FALSE(oome);
    EXPECT_EQ(CDuziraz::InstancesVivantes(), 0);
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    AudioEffect* e = CDuziraz::Cree(FakeHost::callback, kEditionInstrument);
    ASSERT_NE(e, nullptr);
    delete e;
    // A host that answers 0 to the version request gets nothing.
    hote.version = 0;
    // `Cree` refuses a host that answers version 0, and also a null callback, even though `new
    // CDuziraz(nullptr)` works.
    EXPECT_EQ(CDuziraz::Cree(FakeHost::callback, kEditionInstrument), nullptr);
    EXPECT_EQ(CDuziraz::Cree(nullptr, kEditionInstrument), nullptr);
}

TEST_F(InstanceTest, ConstructionLeftByAnExceptionUndoesItsRegistration) {
    auto a = Cree();
    CDuziraz::InstalleFabriqueEditeur(
        [](CDuziraz&) -> EditeurInstrument* { throw std::runtime_error("editor"); });
    // The editor factory's exception leaves `Cree` unchanged. The live count stays at `a`'s single
    // instance, so the failed construction was unregistered, and freeing `a` still releases the
    // tree.
    EXPECT_THROW(CDuziraz::Cree(FakeHost::callback, kEditionInstrument), std::runtime_error);
    EXPECT_EQ(CDuziraz::InstancesVivantes(), 1);
    a.reset();
    EXPECT_EQ(CDuziraz::InstancesVivantes(), 0);
    EXPECT_EQ(CDuziraz::ptree, nullptr);
}

TEST_F(InstanceTest, NullHostDeclaresNothingButWorks) {
    InstanceDetenue i(new CDuziraz(nullptr));
    // Without a host, no unique id and no synth flag are declared, yet connections and rendering
    // work.
    EXPECT_NE(i->getAeffect()->uniqueID, 0x00514B58);
    EXPECT_EQ(i->getAeffect()->flags & effFlagsIsSynth, 0);
    i->setParameter(577, 0.0f);
    EXPECT_EQ(i->GetEtatEntree(84), 0);
    Rend(*i, 100);
}

TEST_F(InstanceTest, TreeChangesReachTheEditor) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    i->BankListChanged();
    i->SubBankListChanged();
    i->PresetListChanged();
    // Each of the three list changes reaches the editor once, bank list first.
    EXPECT_EQ(fluxtest::Journal().appels.size(), 3u);
    EXPECT_EQ(fluxtest::Journal().appels[0], "bankListChanged");
}

// ---- Audio and MIDI ----

TEST_F(InstanceTest, PresetLoadCounterSilencesAndRestarts) {
    auto i = Cree();
    // While a preset load is open, the replacing callback writes zeros over the 9.0 fill, the
    // accumulating callback leaves its buffers as they were, and `PatchLoading` reports true.
    // `FinChargementPreset` lowers the count to 0 and rendering resumes.
    i->DebutChargementPreset();
    EXPECT_EQ(i->GetLockCount(), 1);
    for (float v : Rend(*i, 300, 9.0f)) {
        ASSERT_EQ(v, 0.0f);
    }
    // The accumulating callback leaves its buffers.
    std::vector<float> g(64, 3.0f), d(64, 3.0f);
    float* sorties[2] = {g.data(), d.data()};
    i->process(nullptr, sorties, 64);
    EXPECT_EQ(g[10], 3.0f);
    EXPECT_TRUE(i->PatchLoading()) << "the editor leaves a preset's values for after its load";
    i->FinChargementPreset();
    EXPECT_EQ(i->GetLockCount(), 0);
    EXPECT_FALSE(i->PatchLoading());
    for (float v : Rend(*i, 300, 9.0f)) {
        ASSERT_NE(v, 9.0f);
    }
}

TEST_F(InstanceTest, ReplacingWritesEveryFrameOfAnyLength) {
    auto i = Cree();
    // Every frame is written for any block length, zero included.
    for (int n : {0, 1, 43, 44, 45, 100, 513, 4096}) {
        const auto g = Rend(*i, n, 9.0f);
        for (float v : g) {
            ASSERT_NE(v, 9.0f) << n;
        }
    }
    // While the sample rate changes nothing renders either, but zeros are written.
    i->setSampleRate(48000.0f);
    // Sample rates of 0 and NaN are accepted without breaking later rendering at 44100.
    i->setSampleRate(0.0f);
    i->setSampleRate(std::numeric_limits<float>::quiet_NaN());
    i->setSampleRate(44100.0f);
    Rend(*i, 300);
}

TEST_F(InstanceTest, MidiChannelFilterAndKinds) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    i->ChangeMidiChannel(2);
    ListeMidi midi;
    // With channel 2 selected, only events whose status low nibble is 1 pass: the 0x90 note is
    // filtered out, while 0x91 and 0x81 are played. The journal shows the notes only after the
    // render.
    midi.ajoute(0x90, 60, 100, 0).ajoute(0x91, 62, 100, 10).ajoute(0x81, 62, 0, 20);
    i->processEvents(midi.liste());
    Rend(*i, 64);
    const std::vector<std::string> attendus = {"on 62", "off 62"};
    EXPECT_EQ(fluxtest::Journal().appels, attendus);

    i->ChangeMidiChannel(0);
    fluxtest::Journal().appels.clear();
    ListeMidi autres;
    // With channel 0, events on status nibble 0 pass. Bend 0x00,0x40 is 8192/16384 = 0.5 on 243,
    // and wheel 127 is 1.0 on 244. RPN 0 with data 60 sets 344 to 1.0. Velocity 0 plays as "off
    // 64", and all-notes-off as "off -1".
    autres
        .ajoute(0xE0, 0x00, 0x40) // pitch bend centre
        .ajoute(0xB0, 1, 127)     // modulation wheel
        .ajoute(0x90, 64, 0, 5)   // note on velocity 0: a note off
        .ajoute(0xB0, 101, 0)     // RPN 0 (pitch-bend range) ...
        .ajoute(0xB0, 100, 0)
        .ajoute(0xB0, 6, 60)      // ... 60 semitones: 1.0
        .ajoute(0xB0, 123, 0, 7); // all notes off
    i->processEvents(autres.liste());
    EXPECT_EQ(i->getParameter(243), 0.5f);
    EXPECT_EQ(i->getParameter(244), 1.0f);
    EXPECT_EQ(i->getParameter(344), 1.0f);
    Rend(*i, 64);
    const std::vector<std::string> notes = {"off 64", "off -1"};
    EXPECT_EQ(fluxtest::Journal().appels, notes);
    ListeMidi bend;
    bend.ajoute(0xE0, 0x7F, 0x7F);
    i->processEvents(bend.liste());
    // Bend 0x7F,0x7F is the 14-bit value 16383, divided by 16384.
    EXPECT_EQ(i->getParameter(243), 16383.0f / 16384.0f);
}

TEST_F(InstanceTest, FullNoteQueueNeverLosesANoteOff) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    // A note sounding from an earlier block.
    ListeMidi avant;
    avant.ajoute(0x90, 30, 100);
    i->processEvents(avant.liste());
    Rend(*i, 64);
    // 128 note ons fill the queue; then the off of note 30, sounding since the earlier block, is
    // played at once; the off of note 40 cancels its waiting note on (k = 80), which frees one
    // place for the note on of 20; the note on of 21 finds the queue full and is dropped.
    ListeMidi midi;
    for (int k = 0; k < 128; ++k) {
        // k%80 gives notes 40..119 and then 40..87 again, so note 40 is queued twice: at k=0 and
        // at k=80.
        midi.ajoute(0x90, static_cast<unsigned char>(40 + (k % 80)), 100, k);
    }
    midi.ajoute(0x80, 30, 0, 200)
        .ajoute(0x80, 40, 0, 201)
        .ajoute(0x90, 20, 100, 202)
        .ajoute(0x90, 21, 100, 203);
    fluxtest::Journal().appels.clear();
    i->processEvents(midi.liste());
    // An off for a note already sounding is played during `processEvents` itself, before any
    // render.
    EXPECT_EQ(fluxtest::Journal().appels, std::vector<std::string>{"off 30"});
    Rend(*i, 512);
    const auto& appels = fluxtest::Journal().appels;
    const auto compte = [&](const std::string& s) { return std::count(appels.begin(), appels.end(), s); };
    EXPECT_EQ(compte("on 20"), 1);
    EXPECT_EQ(compte("on 21"), 0);
    EXPECT_EQ(compte("on 40"), 1);
    EXPECT_EQ(compte("off 30"), 1);
    // 128 note ons in total: 128 queued, minus the cancelled second on of 40, plus the on of 20.
    EXPECT_EQ(std::count_if(appels.begin(), appels.end(),
                            [](const std::string& s) { return s.rfind("on", 0) == 0; }),
              128);
    // An all-notes-off into a full queue empties it and stays alone.
    ListeMidi plein;
    for (int k = 0; k < 128; ++k) {
        plein.ajoute(0x90, 60, 100, k);
    }
    // An all-notes-off arriving when the queue is full drops the 128 waiting note ons, so the
    // render plays only "off -1".
    plein.ajoute(0xB0, 123, 0, 300);
    fluxtest::Journal().appels.clear();
    i->processEvents(plein.liste());
    Rend(*i, 512);
    EXPECT_EQ(fluxtest::Journal().appels, std::vector<std::string>{"off -1"});
}

TEST_F(InstanceTest, ProgramAndBankSelectWithEmptyLibrary) {
    CDuziraz::InstalleFabriqueEditeur(fluxtest::FabriqueEnregistreur);
    auto i = Cree();
    ListeMidi midi;
    // With an empty library, a program change and bank selects leave the position parameters at 0
    // and 697 not NaN. Sustain, aftertouch and real-time bytes are accepted, and the MIDI lamp
    // still lights.
    midi.ajoute(0xC0, 5, 0)
        .ajoute(0xB0, 0, 3)
        .ajoute(0xB0, 32, 0)
        .ajoute(0xB0, 64, 127)
        .ajoute(0xD0, 64, 0)
        .ajoute(0xA0, 60, 64)
        .ajoute(0xFA, 0, 0)
        .ajoute(0xFC, 0, 0)
        .ajoute(0xF8, 0, 0);
    i->processEvents(midi.liste());
    EXPECT_EQ(i->getParameter(698), 0.0f);
    EXPECT_EQ(i->getParameter(696), 0.0f);
    EXPECT_FALSE(std::isnan(i->getParameter(697)));
    EXPECT_EQ(i->GetIndiceFichier(), 0);
    EXPECT_EQ(i->GetEtatMidi(), 1);
}

} // namespace
