/*
 * Switches between two camera modes on the grapple's IsGrappling flag. While it is clear, Update
 * turns the player sideways and pitches this object with the mouse. While it is set, FixedUpdate
 * detaches this object, eases the main camera towards CameraExpected and looks at the player.
 * Without a Grapple_Base the first mode stays in force.
 */
#include "game/player/TP_Cam.h"

#include "engine/assets/fields.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/player/Grapple_Base.h"

GF_INSTALL(TP_Cam) {
    GF_COMPONENT(TP_Cam);
    GF_FIELDS(TP_Cam, CameraExpected, CameraSmoother, Cursor, RotX, RotY, HorizontalSensitivity, VerticalSensitivity,
              SmoothingFactor);
    GF_OPERATION(TP_Cam, Rotate);
}

void TP_Cam::Start() {
    if (Camera* m = Camera::main()) CameraStandard = m->transform()->localPosition();
    Player = gameObject()->scene()->FindWithTag("Player");
    if (Player) Grapple = Player->GetComponent<Grapple_Base>();
}

void TP_Cam::Rotate() {
    RotX = Input::GetAxis("Mouse X") * HorizontalSensitivity;
    RotY = Input::GetAxis("Mouse Y") * VerticalSensitivity;
    if (Player) Player->transform()->Rotate(Vector3::up(), RotX, Transform::Space::Self);
    transform()->Rotate(Vector3::right(), -RotY, Transform::Space::Self);
}

void TP_Cam::Update() {
    if (Cursor) Cursor->transform()->SetPosition(Input::mousePosition());
    if (!Grapple || !Grapple->IsGrappling) Rotate();
}

void TP_Cam::FixedUpdate() {
    if (!Grapple || !Grapple->IsGrappling) return;
    // The world pose is kept, so detaching causes no jump, and repeating it in later steps changes
    // nothing.
    transform()->SetParent(nullptr, true);
    if (Camera* m = Camera::main(); m && CameraExpected) {
        Transform* c = m->transform();
        c->SetPosition(
            Vector3::Lerp(c->position(), CameraExpected->position(), SmoothingFactor * Time::fixedDeltaTime));
    }
    // Assigned after the move, so the first grappling step uses the field's earlier value.
    SmoothingFactor = CameraSmoother;
    if (Player) transform()->LookAt(Player->transform()->position());
}
