-- The RZQ bank's reference tables, per distribution centre (dc) where the bank keeps them per
-- centre. They arrive with the bank's directory updates and are only read by the workstation:
-- the initiating party's roles a paper form allows, the destinations of account sections, the
-- settlement places, the settlement transaction types a form allows with their transaction
-- type, and the bank's branches.
create table depo_initiating_party_role_form_code (
    dc              varchar(3) not null,
    party_role_code varchar(4) not null,
    form_code       varchar(5) not null,
    constraint depo_initiating_party_role_form_code_key
        primary key (dc, party_role_code, form_code)
);

create table dl_section_destinations (
    dc                  varchar(3) not null,
    section_destination varchar(5) not null,
    description         varchar(64),
    constraint dl_section_destinations_key primary key (dc, section_destination)
);

create table dl_settlement_places (
    dc                    varchar(3) not null,
    settlement_place_code varchar(5) not null,
    name                  varchar(128),
    settlement_place_type varchar(4),
    town                  varchar(32),
    constraint dl_settlement_places_key primary key (dc, settlement_place_code)
);

create table dl_settlement_transaction_type_form_code (
    dc                          varchar(3) not null,
    form_code                   varchar(5) not null,
    settlement_transaction_type varchar(4) not null,
    transaction_type            varchar(4),
    constraint dl_settlement_transaction_type_form_code_key
        primary key (dc, form_code, settlement_transaction_type)
);

create table dl_branches (
    dc          varchar(3) not null,
    branch_code varchar(5) not null,
    name        varchar(128),
    type        varchar(64),
    town        varchar(32),
    constraint dl_branches_key primary key (dc, branch_code)
);
