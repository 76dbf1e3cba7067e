// The outcome of a socket operation: 0 for success, otherwise the
// platform's error number (a Winsock number such as WSAECONNREFUSED, or a
// system error). A plain value, copied and returned by value; it reads as
// the int it holds.
#pragma once

class CResult {
public:
    CResult(const int& error) : m_nError(error) {}

    operator int() const { return m_nError; }

private:
    int m_nError;
};
