#pragma once

// Told by the preset tree that one of its lists changed. The tree calls the listener synchronously on
// the thread that made the change, after the objects, the folders and the "All" bank have changed,
// while it still holds its lock: a callback may read the tree but must not change it, nor wait for
// another thread that may be waiting for the tree.
class PresetTreeListener {
public:
    // The list of banks changed (a bank was created, renamed, deleted or imported).
    virtual void BankListChanged() = 0;
    // A list of sub-banks changed.
    virtual void SubBankListChanged() = 0;
    // A list of presets changed.
    virtual void PresetListChanged() = 0;

protected:
    // The tree never deletes a listener.
    ~PresetTreeListener() = default;
};
