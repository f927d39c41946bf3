#pragma once
// The links to the studio's terms of service and privacy policy, opened in
// the device's browser. The pages live on the studio's web server (what
// scratch-cloud serves from assets/web under /docs/); its address is a
// setting, `studio`, which the client sets from its flags.
//
//     {"type": "Terms", "terms": "Links/BtnTerms", "privacy": "Links/BtnPrivacy"}   // child paths of buttons
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class Terms : public Component {
public:
    Terms() = default;

    static constexpr const char* TERMS_PAGE = "/docs/veltrosa_terms.html";
    static constexpr const char* PRIVACY_PAGE = "/docs/veltrosa_privacypolicy.html";
    static constexpr const char* DEFAULT_STUDIO = "http://127.0.0.1:8080";  // a scratch-cloud on this machine
    static inline std::string studio = DEFAULT_STUDIO;   // the studio's web server, scheme and host, no trailing slash

    std::string termsPath;                          // the button that opens the terms; "" for none
    std::string privacyPath;                        // the button that opens the privacy policy

    void Configure(const LayoutProps& p);           // "terms", "privacy"
    void OnStart() override;                        // listens to the two buttons
    bool OpenTermsOfService();                      // false (logged) when the page cannot be opened
    bool OpenPrivacyPolicy();
    static std::string PageUrl(const char* page);   // studio + page
    // A second press of the same link within this many seconds is the same
    // tap: the page opens once, not in two browser tabs.
    static constexpr double REPEAT_TAP = 1.0;

private:
    Subscriptions subs;
    std::string lastPage;                           // the page opened last, and when (scene time)
    double lastOpened = 0;
    bool Open(const char* page);
};
