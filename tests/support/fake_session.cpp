#include "fake_session.h"

#include "program_state.h"

FakeSession::FakeSession(bool monochrome_display) : fake(monochrome_display) {
    reset_program_state();
    install_platform(&fake.seam);
}

FakeSession::~FakeSession() {
    install_platform(nullptr);
    reset_program_state();
}

int exit_code_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const FakeExit& e) {
        return e.code;
    }
    return -1;
}
