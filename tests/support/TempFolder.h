// A fresh folder for one test, removed with everything in it afterwards.
// As a program folder it also points ZAVO_HOME at itself while it lives, so
// that the code under test finds its data folders there.
#pragma once

#include <string>

#include "platform/Win32.h"

class TempFolder {
public:
    enum class Home { Keep, Set };
    explicit TempFolder(Home home = Home::Keep);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Host path, without a trailing slash.
    const std::string& Path() const { return path_; }
    // The same folder as the platform writes it ("\tmp\zavo-XXXX").
    std::u16string PlatformPath() const;

    // Creates a file (and its folders) below the folder; `relative` uses '/'.
    void WriteFile(const std::string& relative, const std::string& content) const;
    void MakeFolder(const std::string& relative) const;
    std::string ReadFile(const std::string& relative) const;

private:
    std::string path_;
    bool setHome_;
    std::string previousHome_;
    bool hadHome_ = false;
};
