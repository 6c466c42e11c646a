// LearnMenuSupportListener: what the learn menu asks of the toolbar that holds it.
#pragma once

class LearnMenuSupportListener {
public:
    virtual ~LearnMenuSupportListener() = default;
    /// Closes the instance's open MIDI learn window, if one is open.
    virtual void closeLearnWindow() = 0;
};
