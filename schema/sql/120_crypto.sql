-- The depository's certificates and revocation lists as the directory updates deliver them; the
-- crypto manager copies them into the certificate library's local store.

-- file: the certificate file as a one-entry zip. not_before_private and not_after_private: the
-- private key's usage period.
create table certificates (
    key_id             varchar(12) not null,
    person_code        varchar(12) default 'QVT000000000' not null,
    subj               varchar(255),
    effective_date     {datetime},
    file               {blob},
    not_before_private {datetime},
    not_after_private  {datetime},
    constraint certificates_key primary key (key_id, person_code)
);

-- crl_body: the revocation list as a one-entry zip; isactive 'Y' marks the list in force.
create table crl (
    crl_id      integer primary key,
    crl_body    {blob},
    unload_date {datetime},
    isactive    varchar(1) default 'Y'
);
