#pragma once
#include "common/ProcessStateGuard.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "presentation/SoundManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <memory>

/// An in-memory store, a quiet error log, an empty game-over event and a scene of its own per test.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
        platform::AudioBackend::BuiltInRecorder().Clear();
    }
    void TearDown() override {
        scene.reset();
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    platform::Store& store() { return platform::Store::Current(); }

    /// A GameManager on its own object, registered; its start step has not run yet.
    GameManager& AddManager(std::vector<Halvarin::BackgroundLevelConfig> rows = {}) {
        auto& o = scene->CreateObject("GameFlow");
        auto& gm = o.AddComponent<GameManager>();
        gm.backgroundLevelConfigs = std::move(rows);
        gm.Background = std::make_shared<platform::Material>("Backdrop");
        return gm;
    }

    /// A level generator that never builds (its object stays hidden), holding difficulty rows.
    LevelGenerator& AddTable(std::vector<Halvarin::LevelConfig> rows) {
        auto& o = scene->CreateObject("Level");
        o.SetActive(false);
        auto& gen = o.AddComponent<LevelGenerator>();
        gen.listLevelConfig = std::move(rows);
        return gen;
    }

    /// The registry with a sound service whose win and loss clips are named "win" and "lost".
    Halvarin::ServicesManager& AddServices() {
        auto& o = scene->CreateObject("Services");
        auto& source = o.AddComponent<platform::AudioSource>();
        auto& sound = o.AddComponent<Halvarin::SoundManager>();
        sound.sfxSource = &source;
        sound.winSound = platform::AudioClip("win", 8000, {0.5f, -0.5f});
        sound.lostSound = platform::AudioClip("lost", 8000, {0.5f, -0.5f});
        auto& services = o.AddComponent<Halvarin::ServicesManager>();
        services.soundManager = &sound;
        return services;
    }

    static int Plays(const char* clip) { return platform::AudioBackend::BuiltInRecorder().CountOf(clip); }

    static Halvarin::LevelConfig Row(int32_t min, int32_t max) {
        Halvarin::LevelConfig::Def d;
        d.minLevel = min;
        d.maxLevel = max;
        return Halvarin::LevelConfig(d);
    }

    std::unique_ptr<platform::Scene> scene = std::make_unique<platform::Scene>();

private:
    std::unique_ptr<platform::Store> m_previousStore;
};
