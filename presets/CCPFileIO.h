#pragma once

#include <string>

class PluginSpecific;

// Access to the files of the preset library. Every file of the library passes through one of these
// objects: a caller takes one from GetFileIO, opens one file, reads, scans or writes, closes and
// deletes it. Relative paths are resolved against the data directory (PluginDataDirectory).
//
// Every operation answers a code: 0 for success or one of the negative codes below; Read answers the
// count it was asked for, the counts and listings a number of entries. Nothing is logged or thrown.
class CCPFileIO {
public:
    // Codes shared by every user of the file layer.
    static constexpr int kOk = 0;
    static constexpr int kErrOpen = -1;        // a file could not be opened, or an argument is null
    static constexpr int kErrChunkRead = -2;   // a chunk could not be read whole
    static constexpr int kErrChunkWrite = -3;  // a chunk could not be written
    static constexpr int kErrCount = -5;       // a count read from a chunk stream is below 1
    static constexpr int kErrChunkSize = -6;   // a chunk payload is longer than its room
    static constexpr int kErrNoFile = -8;      // a chunk's file object has nothing open
    static constexpr int kErrNotReading = -14; // nothing open for reading, or a null buffer or name list
    static constexpr int kErrNotOpen = -20;    // nothing open to close
    static constexpr int kErrRefused = -21;    // the file system refused, nothing open, or a dialog cancelled
    static constexpr int kErrEnd = -27;        // the data ended (short read, no token, empty line)
    static constexpr int kErrWrite = -29;      // the stream refused a write

    // Status values.
    static constexpr int kStatusOpen = 0;
    static constexpr int kStatusClosed = 2;

    // Folder and file names of the library.
    static constexpr const char* FICHIER_STRING = "P";    // bank folder prefix
    static constexpr const char* BANQUE_STRING = "B";     // sub-bank folder prefix
    static constexpr const char* INSTRUMENT_STRING = "I"; // preset folder prefix
    static constexpr const char* PRESET_NAME = "NomPreset";
    static constexpr const char* BANQUE_NAME = "NomBanque";
    static constexpr const char* INSTRUMENT_NAME = "NomInstrument";
    static constexpr const char* PARAMETERS_NAME = "Parametres";
    static constexpr const char* DEFAULT_NAME = "Default";
    static constexpr const char* PRESETMAPCACHE = "presetCache.dat";
    static constexpr const char* PRESETMAPIMAGE = "mapBackground.png";
    static constexpr const char* MIDICONTROL = "controlMidi";

    // Each entry of a listing's name array is a caller-owned buffer of this many bytes.
    static constexpr int kListNameSize = 256;

    explicit CCPFileIO(PluginSpecific* settings) : settings(settings) {}
    virtual ~CCPFileIO() = default;
    CCPFileIO(const CCPFileIO&) = delete;
    CCPFileIO& operator=(const CCPFileIO&) = delete;

    // A new file-access object bound to the settings, with nothing open. The caller owns it.
    static CCPFileIO* GetFileIO(PluginSpecific* settings);

    // Asks for an existing bank file and opens it for reading. None of the arguments is used.
    // -21 when cancelled.
    virtual int OpenWithFileDialog(void* owner, char* a, char* b, char* c) = 0;
    // Asks where to save a file and opens it for writing. name is proposed as the file name;
    // extension (null: the settings' bankExtension) is given to the chosen file; path is not used.
    // -21 when cancelled or when the user declines to replace an existing file.
    virtual int NewWithFileDialog(const char* name, const char* extension, char* path) = 0;
    // Opens path, relative to the data directory (an absolute path is taken as it stands).
    virtual int Open(const char* path, const char* mode) = 0;
    // Opens a full path: a mode holding 'w' for writing, any other for reading. -1 when it cannot,
    // and for reading when it is not a regular file (a FIFO or a device is never waited for).
    // A file opened for writing replaces the old one only when it is closed whole.
    virtual int OpenAbsolute(const char* path, const char* mode) = 0;
    // Closes what is open; a file being written then replaces the old file. -20 when nothing is open;
    // -29 or -21 when the written file could not be completed, the old file then stays as it was.
    virtual int Close() = 0;
    // Writes size * count bytes. -29 when the stream refuses them, -21 when nothing is open for writing.
    virtual int Write(const void* buffer, int size, int count) = 0;
    // Reads size * count bytes. Answers count, -27 when fewer came, -14 when nothing is open for reading.
    virtual int Read(void* buffer, int size, int count) = 0;
    // Whether the input is exhausted (true when nothing is open for reading).
    virtual bool IsEof() = 0;
    // Deletes a file (or an empty folder); a missing file counts as deleted. -21 on failure.
    virtual int Delete(const char* path) = 0;
    // Creates the folder name inside path, with missing parents; an existing folder is success.
    virtual int Mkdir(const char* path, const char* name) = 0;
    // Deletes a folder with everything in it. -21 on failure.
    virtual int Rmdir(const char* path) = 0;
    // Moves the entry oldName of the folder path to newName in the same folder. -21 on failure.
    virtual int Rename(const char* path, const char* oldName, const char* newName) = 0;
    // Do nothing; answer 0.
    virtual int Copy(const char* from, const char* to) = 0;
    virtual int CopyDir(const char* from, const char* to) = 0;
    // Skips the rest of the current line. buffer is only tested for null; size is not used.
    virtual int Gets(int size, char* buffer) = 0;
    // The integer at the start of the rest of the current line, which is consumed.
    // -27 when the rest of the line is empty.
    virtual int ScanInt(int* value) = 0;
    // The number of the next token, read with '.' as the decimal separator. -27, storing nothing, when
    // no token is found or the token runs into the end of the data.
    virtual int ScanFloat(float* value) = 0;
    // As ScanInt, widened to 64 bits.
    virtual int ScanLong(long* value) = 0;
    // Stores the next token (a run of bytes 33..122) zero-terminated in buffer, which holds size bytes.
    // A longer token is cut to size - 1 bytes and its rest skipped. -27 with an empty text when the
    // data ended before any token byte.
    virtual int ScanString(char* buffer, int size) = 0;
    // Position of the input stream. -21 when it cannot be told or taken.
    virtual int GetPos(long* position) = 0;
    virtual int SetPos(long position) = 0;
    // 0 while a file is open, 2 otherwise.
    virtual int GetStatus() = 0;
    // Flushes the output when a file is open for writing.
    virtual void Flush() = 0;
    // The number of files, respectively folders, directly inside the folder; a missing folder has 0.
    virtual int GetNbFiles(const char* path) = 0;
    virtual int GetNbDir(const char* path) = 0;
    // List the files, the folders, or both directly inside the folder, in the file system's order.
    // names holds max buffers of kListNameSize bytes; the first min(found, max) names are copied into
    // them, cut to kListNameSize - 1 bytes. Answers found, which may exceed max; -14 when names is null.
    virtual int GetFileList(const char* path, int max, char** names) = 0;
    virtual int GetDirList(const char* path, int max, char** names) = 0;
    virtual int GetAllList(const char* path, int max, char** names) = 0;
    // The data directory's full path, without a trailing separator.
    virtual void GetSavePath(std::string& path) = 0;

protected:
    PluginSpecific* settings; // not owned
};

// The number at the start of text by the rules of the C library's atof, always with '.' as the
// decimal separator: the process's locale is neither read nor changed. 0 for no number.
float pelmora_atof(const char* text);
