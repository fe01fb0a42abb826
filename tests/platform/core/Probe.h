#pragma once
#include "platform/core/Scene.h"

#include <string>
#include <vector>

// Records every hook it receives as "<name>.<Hook>" in a shared log.
class Probe : public platform::Component {
public:
    Probe(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (recordFrames) Note("Update");
        ++updates;
    }
    void FixedUpdate() override {
        if (recordFrames) Note("FixedUpdate");
        ++fixedUpdates;
    }
    void OnDestroy() override { Note("OnDestroy"); }

    bool recordFrames = false;
    int updates = 0;
    int fixedUpdates = 0;

private:
    void Note(const char* hook) { m_log.push_back(m_name + "." + hook); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A stand-in physics system: notes each physics step in the same log.
class StepMarker : public platform::SceneSystem {
public:
    explicit StepMarker(platform::Scene&) {}
    void FixedStep(float) override {
        if (log) log->push_back("physics");
    }
    std::vector<std::string>* log = nullptr;
};
