// The persisted object base: the two roots of every class a project file stores.
//
// `CStreamable` fixes the operations through which the object reader and the
// class factories handle an object without knowing its class: read and write
// its fields, and name its class. `CSerObject` adds the class version and the
// version found in the stream (the "stored version"), which the reader records
// after creating the object and before calling its `SerRead`; a class whose
// stored form changed reads the fields of that version.
//
// Invariants: `GetClassName` and `GetClassVersion` are constants of a class;
// `SerRead` reads exactly what `SerWrite` writes, given the stored version.
// Copying a persisted object never copies its stored version.
// The base classes own nothing. They are not a general object model: only
// classes stored in project files derive from them.
#pragma once

#include <cstdint>

class CSerReader;
class CSerWriter;

class CStreamable {
public:
    virtual ~CStreamable() = default;
    virtual void SerRead(CSerReader& reader) = 0;
    virtual void SerWrite(CSerWriter& writer) const = 0;
    // The name under which the class's factory creates it and a writer stores it.
    virtual const char* GetClassName() const = 0;

protected:
    CStreamable() = default;
    CStreamable(const CStreamable&) = default;
    CStreamable& operator=(const CStreamable&) = default;
};

class CSerObject : public CStreamable {
public:
    CSerObject() = default;
    // The stored version belongs to the object that was read, not to its value.
    CSerObject(const CSerObject&) : CStreamable() {}
    CSerObject& operator=(const CSerObject&) { return *this; }
    ~CSerObject() override = default;

    // A class without stored fields reads and writes nothing.
    void SerRead(CSerReader&) override {}
    void SerWrite(CSerWriter&) const override {}

    virtual CSerObject* GetSerObject() { return this; }
    // The class's own version, written by a writer next to the class name.
    virtual int16_t GetClassVersion() const = 0;
    virtual void* GetAuxObject() { return nullptr; }

    // Called by the object reader only, before `SerRead`.
    void SetStoredVersion(int16_t version) { m_storedVersion = version; }
    // The version the object was read with; 0 for an object not read from a stream.
    int16_t GetStoredVersion() const { return m_storedVersion; }

private:
    int16_t m_storedVersion = 0;  // class version found in the stream
};
