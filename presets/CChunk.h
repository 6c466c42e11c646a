#pragma once

class CCPFileIO;

// One record of the library's binary files (tree cache, bank exchange files): a 4-byte id, a 2-byte
// big-endian length and at most 512 payload bytes, with nothing between records. One object serves a
// whole stream: its owner binds it to an open file with SetFile, then sets id and payload and writes,
// or reads and takes the payload out, chunk after chunk.
class CChunk {
public:
    static constexpr int kIdSize = 4;
    static constexpr int kMaxPayload = 512;

    // The record ids the tree cache and the bank exchange files share: a bank's name, the count of
    // its sub-banks, a sub-bank's name, the count of its presets, a preset's name.
    static constexpr const char* kBankId = "BANK";
    static constexpr const char* kSubBankCountId = "NBSB";
    static constexpr const char* kSubBankId = "SBNK";
    static constexpr const char* kPresetCountId = "NBPR";
    static constexpr const char* kPresetId = "PRST";

    CChunk();
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    // Copies the first four bytes of id. -1 for null.
    int SetID(const char* id);
    // Copies length bytes into the payload. -1 for null data, -6 above 512 bytes (nothing changes).
    int SetDatas(const char* data, unsigned short length);
    // Binds the file (not owned): 0 when it has a file open, -8 when not (bound all the same),
    // -1 for null (the binding stays).
    int SetFile(CCPFileIO* file);
    // Writes id, length and payload. -3 when the file refuses a part, -1 when no file is bound.
    int Write();
    // Reads one chunk and notes whether its id equals the first four bytes of expectedId (the chunk
    // is consumed either way; see IsIdCorrect). -2 when a read comes short, -1 when no file is bound,
    // -6 when the length field is above 512: the payload is then not read and the length and payload
    // stay as they were.
    int Read(const char* expectedId);
    // Whether the id of the chunk read last was the expected one (false before the first Read).
    bool IsIdCorrect() const { return idMatches; }
    // Copies the payload, zero-terminated, into text, which holds size bytes. -1 for null text; -6 when
    // the payload and its zero do not fit: text then gets the first size - 1 bytes, zero-terminated.
    int GetStringValue(char* text, int size);
    // Parses the payload as sscanf's "%d" does (white space, sign, decimal digits; a value beyond the
    // int range is clamped); value stays unchanged when the payload holds no number. 0; -1 for null.
    int GetIntValue(int* value);
    // Flushes the bound file.
    void Flush();

    unsigned short GetLength() const { return length; }
    const char* GetID() const { return id; }
    const char* GetDatas() const { return payload; }

private:
    char id[kIdSize];
    unsigned short length;
    unsigned char work[kMaxPayload];
    CCPFileIO* file;
    bool idMatches;
    char payload[kMaxPayload];
};
