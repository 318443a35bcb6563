/*
 * Machine-dependent part of the JNI headers for 32-bit Windows (x86): the
 * JDK's own jni.h includes this file. A JVM on this platform calls native
 * methods with the standard-call convention and looks them up by their
 * decorated names ("_Java_pkg_Class_method@N").
 */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#if !defined(_WIN32) || defined(_WIN64)
#error "this jni_md.h is for 32-bit Windows only"
#endif

/* A library may export its methods through a module-definition file instead
   (to control the decorated names exactly) and define JNIEXPORT as empty. */
#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif /* !_JAVASOFT_JNI_MD_H_ */
