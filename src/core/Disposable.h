#pragma once

// Runs its cleanup once, however often Dispose is called.
class Disposable {
public:
    virtual ~Disposable() = default;

    virtual void Dispose();
    bool IsDisposed() const { return m_IsDisposed; }

protected:
    virtual void OnDispose() {}

private:
    bool m_IsDisposed = false;
};
