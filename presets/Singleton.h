#pragma once

// One process-wide object of type T, made on the first getInstance and never deleted: it lives
// until the process ends.
template <typename T> class Singleton {
public:
    static T* getInstance() {
        static T* const instance = new T();
        return instance;
    }

    Singleton() = delete;
};
