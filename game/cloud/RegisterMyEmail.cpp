/*
 * Checks a typed e-mail address against a pattern and connects the form's save button to that
 * check. OnCreate finds the widgets, OnStart subscribes to the button, and a click passes the
 * field's text through SaveEmail, which shares one compiled pattern between calls.
 */
#include "game/cloud/RegisterMyEmail.h"

// Has to come before the include: pcre2.h uses it to map the generic names, such as pcre2_compile,
// to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"

namespace {
struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once; UTF and UCP give \w the Unicode meaning the pattern was written for.
const pcre2_code* EmailPattern() {
    // A failed compile is kept too: the static then holds null, the error is logged once and
    // SaveEmail refuses every address.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(RegisterMyEmail::MatchEmailPattern),
                                             PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (!compiled) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            LOG_ERROR("email: the address pattern does not compile at {}: {}", offset,
                      reinterpret_cast<const char*>(message));
        }
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}
}  // namespace

bool RegisterMyEmail::SaveEmail(const std::string& email) {
    if (email.empty()) return false;
    const pcre2_code* pattern = EmailPattern();
    if (!pattern) return false;
    std::unique_ptr<pcre2_match_data, MatchDeleter> match(pcre2_match_data_create_from_pattern(pattern, nullptr));
    // Text that is not UTF-8 is no address (pcre2_match answers an error for it).
    const int found = pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(email.data()), email.size(), 0, 0,
                                  match.get(), nullptr);
    return found > 0;
}

bool RegisterMyEmail::SavePassword(const std::string& password) { return !password.empty(); }

void RegisterMyEmail::OnCreate() {
    // A field that is already set is kept, and a missing child leaves its field unset, so users of
    // the fields test them first.
    auto find = [this]<class T>(Fresh<T*>& field, const char* path) {
        if (field) return;
        if (Object* o = Find(path)) field = o->GetComponent<T>();
    };
    find(inputemail, "InputEmail");
    find(inputpassword, "InputPassword");
    find(savebutton, "BtnSave");
}

void RegisterMyEmail::OnStart() {
    if (savebutton) subs.Add(savebutton->onClick, this, &RegisterMyEmail::ClickSave);
}

void RegisterMyEmail::ClickSave() {
    const std::string email = inputemail ? inputemail->GetText() : "";
    LOG_INFO("{}", email);
    SaveEmail(email);
}
