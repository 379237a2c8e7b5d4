-- The depository's code tables that the print view of registrar documents names its codes from
-- (the dictionaries file beside the printed document): reregistration details, the place of
-- settlement, the initiating party's role and the settlement transaction's type. Filled by the
-- dictionary updates.
create table depo_reregistration_dtls_code (
    code        varchar(4) not null,
    description varchar(255),
    constraint depo_reregistration_dtls_code_key primary key (code)
);
create table depo_place_of_settlement_type (
    code        varchar(4) not null,
    description varchar(255),
    constraint depo_place_of_settlement_type_key primary key (code)
);
create table depo_initiating_party_role (
    code        varchar(4) not null,
    description varchar(255),
    constraint depo_initiating_party_role_key primary key (code)
);
create table depo_settlement_transaction_type (
    code        varchar(4) not null,
    description varchar(255),
    constraint depo_settlement_transaction_type_key primary key (code)
);
