#pragma once

#include "presets/CCPFileIO.h"

#include <juce_core/juce_core.h>

#include <memory>

// The file access on JUCE files and streams. Reading goes through a 4096-byte buffered stream,
// writing through a 32768-byte buffer into a hidden sibling of the target, which takes the target's
// place only once it is complete on disk (at Close or destruction): a failed open or write leaves
// the old file as it was.
class CJuceFileIO : public CCPFileIO {
public:
    explicit CJuceFileIO(PluginSpecific* settings);
    ~CJuceFileIO() override; // completes a file being written, as Close does

    int OpenWithFileDialog(void* owner, char* a, char* b, char* c) override;
    int NewWithFileDialog(const char* name, const char* extension, char* path) override;
    int Open(const char* path, const char* mode) override;
    int OpenAbsolute(const char* path, const char* mode) override;
    int Close() override;
    int Write(const void* buffer, int size, int count) override;
    int Read(void* buffer, int size, int count) override;
    bool IsEof() override;
    int Delete(const char* path) override;
    int Mkdir(const char* path, const char* name) override;
    int Rmdir(const char* path) override;
    int Rename(const char* path, const char* oldName, const char* newName) override;
    int Copy(const char* from, const char* to) override;
    int CopyDir(const char* from, const char* to) override;
    int Gets(int size, char* buffer) override;
    int ScanInt(int* value) override;
    int ScanFloat(float* value) override;
    int ScanLong(long* value) override;
    int ScanString(char* buffer, int size) override;
    int GetPos(long* position) override;
    int SetPos(long position) override;
    int GetStatus() override;
    void Flush() override;
    int GetNbFiles(const char* path) override;
    int GetNbDir(const char* path) override;
    int GetFileList(const char* path, int max, char** names) override;
    int GetDirList(const char* path, int max, char** names) override;
    int GetAllList(const char* path, int max, char** names) override;
    void GetSavePath(std::string& path) override;

    // Stores the data directory (not created here); answers 0.
    int GetAbsolutePath(juce::File& directory);
    // The token reader: skips bytes outside 33..122, then stores the token's bytes, at most size - 1 of
    // them, zero-terminated, consuming the byte that ends it. 0, or -27 when the data (or a zero byte)
    // came before any token byte or ended the token.
    int parseForString(char* buffer, int size);

    static constexpr int kReadBufferSize = 4096;
    static constexpr size_t kWriteBufferSize = 32768;
    static constexpr int kFloatTokenSize = 256;

private:
    juce::File resolve(const char* path);
    int countEntries(const char* path, int whatToLookFor);
    int listEntries(const char* path, int max, char** names, int whatToLookFor);
    // The next byte of the current line, or -1 at its end ("\n", "\r" or "\r\n", consumed; the end of
    // the data and a zero byte end it too).
    int nextLineByte();
    // Consumes the rest of the current line; -27 when it is empty.
    int skipRestOfLine();
    int scanLineInteger(long* value);
    // Completes the file being written: flushes, checks and moves it into place, or discards it.
    int finishWriting();

    std::unique_ptr<juce::FileOutputStream> output; // open for writing: the sibling being written
    std::unique_ptr<juce::InputStream> input;       // open for reading
    juce::File writeTarget;                         // the file the sibling will replace
    bool writeFailed = false;                       // a write was refused since the open
    int status = kStatusClosed;
};
