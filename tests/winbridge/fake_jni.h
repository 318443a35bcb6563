#pragma once
// A JNI environment of our own for loading winbridge.dll without a JVM: the
// three string functions the library may use, with a record of every string
// handed out and given back. Any other JNI function (throwing included) ends
// the process with a message, as no other call is allowed.

#include <jni.h>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace pellam::test {

class FakeJni {
public:
    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &holder_.env; }

    // A Java string with these (modified UTF-8) bytes, alive as long as this.
    jstring string(const std::string& bytes);
    // The bytes of a string from string() or from NewStringUTF.
    static std::string bytes(jstring s);

    int acquired() const { return acquired_; }
    int released() const { return released_; }
    int created() const { return created_; }
    // Strings obtained with GetStringUTFChars and not yet released.
    size_t outstanding() const { return outstanding_.size(); }
    // Wrong uses: releasing what was not handed out, null arguments.
    const std::vector<std::string>& misuses() const { return misuses_; }

    // The nth GetStringUTFChars from now (1 = the next) returns null, as a
    // JVM out of memory does.
    void failAcquisition(int nth) { failAt_ = acquired_ + nth; }

private:
    struct Holder {
        JNIEnv env;
        FakeJni* self;
    };
    static FakeJni& Of(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->self; }
    static const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy);
    static void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring s, const char* chars);
    static jstring JNICALL NewStringUTF(JNIEnv* env, const char* utf);

    JNINativeInterface_ table_;
    Holder holder_;
    std::list<std::string> strings_;
    std::map<const char*, jstring> outstanding_;
    std::vector<std::string> misuses_;
    int acquired_ = 0;
    int released_ = 0;
    int created_ = 0;
    int failAt_ = 0;
};

}  // namespace pellam::test
