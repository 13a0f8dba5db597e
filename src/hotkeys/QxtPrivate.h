#pragma once

// Base of a private part: the back pointer to the public object that owns it.
template <typename Public>
class QxtPrivate
{
public:
    virtual ~QxtPrivate() = default;

    void setPublic(Public *object) { publicObject = object; }

protected:
    Public &pub() { return *publicObject; }

private:
    Public *publicObject = nullptr;
};
