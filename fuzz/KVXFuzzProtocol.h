#pragma once
// The protocol the frame fuzzer decodes against: every builtin type, a stream
// of structs, a stream of ints, an array, and a message with two versions.
// The seed corpus in corpus/frame is written for exactly these types.

#include "client/protocol/KVXFieldType.h"

namespace vexa::fuzz {

inline ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> MakeFuzzProtocol() {
    using namespace ZqL::KVX;
    ZqL::ZqSharedPtrT<KVXFieldTypeManager> manager(new KVXFieldTypeManager());
    KVXProtocol* p = manager->AddProtocol("Fuzz", 17);

    KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
    head->AddIntField(0, "Tag");
    head->AddStringField(1, "Acct");

    KVXMapFieldType* leg = p->CreateStructType(2, "Leg", 0);
    leg->AddDoubleField(0, "Px");
    leg->AddInt64Field(1, "Qty");
    leg->AddWStringField(2, "Note");
    leg->AddBytesField(3, "Raw");
    leg->AddFloatField(4, "F");
    leg->AddBoolField(5, "B");
    leg->AddCharField(6, "C");
    leg->AddShortField(7, "S");

    KVXStreamFieldType* legs = p->CreateStreamType(3, 0);
    legs->SetElementType(leg);
    KVXStreamFieldType* ints = p->CreateStreamType(4, 0);
    ints->SetElementType(manager->GetBuiltinType(kKVXInt));
    KVXArrayFieldType* pair = p->CreateArrayType(7, 0);
    pair->SetElementType(manager->GetBuiltinType(kKVXInt), 2);

    KVXMapFieldType* body = p->CreateStructType(5, "Body", 0);
    body->AddStringField(0, "Text");
    body->DefineField(legs, 1, "Legs");
    body->DefineField(ints, 2, "Ints");
    body->DefineField(pair, 3, "Pair");

    KVXMapFieldType* empty = p->CreateStructType(6, "Empty", 0);

    p->CreateMessageType(21, "Order", 0)->SetHeadBody(head, body);
    p->CreateMessageType(23, "Ping", 0)->SetHeadBody(head, empty);
    p->CreateMessageType(25, "PingV2", 2)->SetHeadBody(head, empty);
    p->CreateMessageType(25, "PingV4", 4)->SetHeadBody(head, body);
    return manager;
}

}  // namespace vexa::fuzz
