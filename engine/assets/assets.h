#pragma once
// Named assets: meshes, materials, sprites, clips, controllers... that scene and template
// files refer to by name. The facility that makes a kind of asset registers it (or a
// loader that makes one on first request); the scene loader and game code find it.
//     Assets::Register<Mesh>("Hook", mesh);
//     Assets::SetLoader<AudioClip>([](const std::string& name) { return SynthesiseClip(name); });
//     std::shared_ptr<Mesh> m = Assets::Find<Mesh>("Hook");
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

class Assets {
public:
    using Loader = std::function<std::shared_ptr<void>(const std::string& name)>;

    template <class T>
    static void Register(const std::string& name, std::shared_ptr<T> asset) {
        put(typeid(T), name, std::static_pointer_cast<void>(std::move(asset)));
    }
    // nullptr when neither registered nor made by the kind's loader.
    template <class T>
    static std::shared_ptr<T> Find(const std::string& name) {
        return std::static_pointer_cast<T>(get(typeid(T), name));
    }
    // A loader is asked once per unknown name; what it returns (even nullptr) is kept.
    template <class T>
    static void SetLoader(std::function<std::shared_ptr<T>(const std::string&)> load) {
        setLoader(
            typeid(T),
            load ? Loader([load](const std::string& n) { return std::static_pointer_cast<void>(load(n)); }) : Loader());
    }
    template <class T>
    static std::vector<std::string> Names() {
        return names(typeid(T));
    }
    // The name an asset was registered (or made) under; "" for an unnamed one.
    template <class T>
    static std::string NameOf(const T* asset) {
        return nameOf(typeid(T), asset);
    }
    // Forgets every asset of every kind (loaders stay).
    static void Clear();
    // How many assets the loaders have made so far. With ReleaseUnusedMadeSince, whoever
    // loads something for a moment (a scene read only for its settings) can let go of what
    // it brought in: the assets made after `since` that nothing else holds are forgotten
    // (made again when asked for); registered ones stay. The number forgotten.
    static size_t made();
    static size_t ReleaseUnusedMadeSince(size_t since);

private:
    static void put(std::type_index t, const std::string& name, std::shared_ptr<void> a);
    static std::shared_ptr<void> get(std::type_index t, const std::string& name);
    static void setLoader(std::type_index t, Loader l);
    static std::vector<std::string> names(std::type_index t);
    static std::string nameOf(std::type_index t, const void* asset);
};
