// A VST 2.4 host callback for tests: it records every request a plug-in makes and answers with
// values the test sets. One FakeHost is current at a time (the callback has no context of its
// own); tests run single-threaded.
#pragma once

#include "platform/vst2/VstAbi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fluxtest {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

class FakeHost {
public:
    FakeHost() { current() = this; }
    ~FakeHost() { current() = nullptr; }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
        FakeHost* host = current();
        if (host == nullptr) {
            return 0;
        }
        host->calls.push_back(HostCall{opcode, index, value, ptr, opt});
        if (host->journal != nullptr) {
            host->journal->push_back("host " + std::to_string(opcode));
        }
        switch (opcode) {
        case audioMasterVersion:
            return host->version;
        case audioMasterGetTime:
            return reinterpret_cast<VstIntPtr>(host->timeInfo);
        case audioMasterGetVendorString:
            return host->answerText(host->vendor, ptr);
        case audioMasterGetProductString:
            return host->answerText(host->product, ptr);
        case audioMasterSizeWindow:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        case audioMasterUpdateDisplay:
        case audioMasterIOChanged:
            return host->serviceAnswer;
        case audioMasterCurrentId:
            return host->currentId;
        default:
            return 0;
        }
    }

    int count(VstInt32 opcode) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [opcode](const HostCall& c) { return c.opcode == opcode; }));
    }

    const HostCall* last(VstInt32 opcode) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->opcode == opcode) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<HostCall> calls;
    std::vector<std::string>* journal = nullptr; ///< when set, each request is also noted there
    VstIntPtr version = kVstVersion;
    VstIntPtr serviceAnswer = 1;
    VstIntPtr currentId = 0;
    VstTimeInfo* timeInfo = nullptr;
    bool answersStrings = true; ///< false: the vendor and product requests write nothing, answer 0
    std::string vendor = "Fluxgrid tests";
    std::string product = "fake host";

private:
    static FakeHost*& current() {
        static FakeHost* host = nullptr;
        return host;
    }

    VstIntPtr answerText(const std::string& text, void* ptr) const {
        if (!answersStrings || ptr == nullptr) {
            return 0;
        }
        std::memcpy(ptr, text.c_str(), text.size() + 1);
        return 1;
    }
};

} // namespace fluxtest
