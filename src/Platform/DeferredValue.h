#pragma once

#include <functional>
#include <optional>
#include <utility>

// A value that its loader makes on first use, for bundled data that a screen the user may never
// open needs: start-up pays nothing for it, and the first reader gets exactly what loading it at
// construction would have given. Assigning a value drops the loader unrun. The loader must not
// throw. Main thread only.
template <typename T> class DeferredValue
{
public:
    using Loader = std::function<T()>;

    explicit DeferredValue(Loader loader) : m_loader(std::move(loader)) {}
    explicit DeferredValue(T value) : m_value(std::move(value)) {}

    DeferredValue& operator=(T value)
    {
        m_value = std::move(value);
        m_loader = nullptr;
        return *this;
    }

    bool isLoaded() const { return m_value.has_value(); }

    const T& get() const
    {
        if (!m_value) {
            m_value = m_loader();
            m_loader = nullptr; // whatever it held (a path, a bundle) is no longer needed
        }
        return *m_value;
    }
    T& get() { return const_cast<T&>(std::as_const(*this).get()); }

    const T& operator*() const { return get(); }
    T& operator*() { return get(); }
    const T* operator->() const { return &get(); }
    T* operator->() { return &get(); }

private:
    mutable Loader m_loader;
    mutable std::optional<T> m_value;
};
