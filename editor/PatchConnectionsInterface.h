// PatchConnectionsInterface: the patch as the pages and module panels change and read it beyond
// plain parameter values: connections by input and output id (a driver input stands for that
// input of its three oscillators), and the filter types, which are not reported to the host. The
// editor's instrument bridge implements it while it has an instance.
//
// GUI thread.
#pragma once

class PatchConnectionsInterface {
public:
    /// Connects `outputId` to the input; a negative output unplugs. The preset shows modified.
    virtual void setConnection(int inputId, int outputId) = 0;
    /// The output connected to the input, -1 when free.
    virtual int getConnection(int inputId) = 0;
    /// Filter n = 0..2 gets type t = 0..3; nothing for any other n.
    virtual void setFilterType(int filter, int type) = 0;

protected:
    ~PatchConnectionsInterface() = default;
};
